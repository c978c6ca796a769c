// The help content from the service: an accepted record fills its policies
// without losing a line, and every contact link it makes goes where its channel
// says (the WhatsApp chat to wa.me, the phone to tel:, the mail to mailto:).

#include "about/about.h"
#include "about/about_screen.h"
#include "fuzz_support.h"
#include "net/relay.h"

#include <QUrl>

namespace {

// Checks both that nothing is lost and how each line is classed. For "A\n\nB" the kinds must be
// title, gap, then heading or body.
void policyLaidOut(const About &about, const QString &text)
{
    const QString filled = about.fill(text);
    const QList<LegalLine> lines = legalLines(filled);
    QStringList texts;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const LegalLine &line = lines.at(i);
        texts << line.text;
        FUZZ_CHECK(!line.text.contains(QLatin1Char('\n')));
        // The blank test comes before the index test, so a text that opens with an empty line must
        // give a gap at index 0 and then has no title at all.
        if (line.text.trimmed().isEmpty())
            FUZZ_CHECK(line.kind == QLatin1String("gap"));
        else if (i == 0)
            FUZZ_CHECK(line.kind == QLatin1String("title"));
        else
            FUZZ_CHECK(line.kind == QLatin1String("heading") || line.kind == QLatin1String("body"));
    }
    // Joining n lines puts back n - 1 newlines, so a text ending in a newline passes only if
    // legalLines returns a last, empty line for it.
    FUZZ_CHECK(texts.join(QLatin1Char('\n')) == filled);
}

void linksGoWhereTheySay(const About &about)
{
    for (const ContactChannel &channel : contactChannels(about)) {
        // Links that openableLink refuses are skipped, so the checks below bind only those it
        // accepts.
        if (!openableLink(channel.link))
            continue;
        const QUrl url(channel.link);
        if (channel.key == QLatin1String("whatsapp"))
            FUZZ_CHECK(url.scheme() == QLatin1String("https") && url.host() == QLatin1String("wa.me"));
        else if (channel.key == QLatin1String("phone"))
            FUZZ_CHECK(channel.link.startsWith(QLatin1String("tel:")));
        else if (channel.key == QLatin1String("email"))
            FUZZ_CHECK(channel.link.startsWith(QLatin1String("mailto:")));
        else
            FUZZ_CHECK(url.scheme().startsWith(QLatin1String("http")));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString policy = fuzz::text(in, 2000);
    const std::string body = in.ConsumeRemainingBytesAsString();
    const auto object = jsonObject(QByteArray(body.data(), qsizetype(body.size())));
    // Bytes that are no JSON object fall back to the built-in content, so the fuzzed policy is
    // still laid out. An object that fromJson refuses ends the run instead.
    const auto about = object ? About::fromJson(*object) : std::optional<About>(About::builtIn());
    if (!about)
        return 0;
    policyLaidOut(*about, policy);
    policyLaidOut(*about, about->privacy);
    linksGoWhereTheySay(*about);
    return 0;
}
