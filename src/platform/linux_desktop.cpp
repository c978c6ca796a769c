// The desktop of other systems: the user's download location, and the folder of
// the file opened in the default file manager (selection is not portable there).

#include "platform/desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

namespace platform {
namespace {

QString toQString(const std::filesystem::path &path)
{
    return QString::fromStdU16String(path.u16string());
}

class LinuxDesktop final : public Desktop {
public:
    std::filesystem::path downloadsFolder() const override
    {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (folder.isEmpty())
            folder = QDir::home().filePath(QStringLiteral("Downloads"));
        return std::filesystem::path(folder.toStdU16String());
    }

    bool showInFileManager(const std::filesystem::path &file) const override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(toQString(file.parent_path())));
    }

    bool openUrl(const std::string &url) const override
    {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
    }
};

} // namespace

std::unique_ptr<Desktop> systemDesktop()
{
    return std::make_unique<LinuxDesktop>();
}

} // namespace platform
