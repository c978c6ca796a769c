// The release manifest: an accepted one has versions that compare as an order
// does, a file name that stays inside the Downloads folder, and a checksum that
// is either checkable or makes the release undownloadable.

#include "fuzz_support.h"
#include "net/relay.h"
#include "update/update_service.h"

#include <QRegularExpression>

namespace {

void versionsCompareSanely(const QString &a, const QString &b, const QString &c)
{
    FUZZ_CHECK(UpdateService::compare(a, a) == 0);
    FUZZ_CHECK(UpdateService::compare(a, b) == -UpdateService::compare(b, a));
    if (UpdateService::compare(a, b) <= 0 && UpdateService::compare(b, c) <= 0)
        FUZZ_CHECK(UpdateService::compare(a, c) <= 0);
}

void fileNameIsPlain(const QString &name)
{
    FUZZ_CHECK(!name.isEmpty());
    for (const QChar c : name)
        FUZZ_CHECK(c.unicode() >= 0x20 && !QStringLiteral("/\\:<>\"|?*").contains(c) && c.unicode() != 0x7f);
    FUZZ_CHECK(name != QLatin1String(".") && name != QLatin1String(".."));
    FUZZ_CHECK(!name.endsWith(QLatin1Char('.')) && !name.endsWith(QLatin1Char(' ')));
    FUZZ_CHECK(UpdateService::safeFileName(name) == name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString other = fuzz::text(in, 24);
    const QString running = fuzz::text(in, 24);
    const std::string body = in.ConsumeRemainingBytesAsString();
    const auto object = jsonObject(QByteArray(body.data(), qsizetype(body.size())));
    if (!object)
        return 0;
    const auto release = ReleaseInfo::fromJson(*object);
    if (!release)
        return 0;
    versionsCompareSanely(release->latest, release->minSupported, running);
    versionsCompareSanely(running, other, release->latest);
    fileNameIsPlain(release->fileName());
    static const QRegularExpression digest(QStringLiteral("^[0-9a-fA-F]{64}$"));
    FUZZ_CHECK(release->checkable() == digest.match(release->sha256()).hasMatch());
    // A release without a Windows file never announces or demands an update.
    if (!release->windowsFile)
        FUZZ_CHECK(!UpdateService::isNewer(*release, running) && !UpdateService::isRequired(*release, running));
    return 0;
}
