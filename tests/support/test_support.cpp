#include "support/test_support.h"

#include "vocabulary/domain_error.h"
#include "platform/linux_key_protector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

std::unique_ptr<platform::KeyProtector> machineProtector(const char *machineId)
{
    return std::make_unique<platform::LinuxKeyProtector>(machineId, 1000);
}

QString domainCode(const std::function<void()> &action)
{
    try {
        action();
    } catch (const DomainError &e) {
        return e.code();
    }
    return QStringLiteral("<none>");
}

qint64 count(Db &db, const QString &table, const QString &where)
{
    return db.scalar("select count(*) from " + table + (where.isEmpty() ? QString() : " where " + where)).toLongLong();
}

QMap<QString, QByteArray> folderSnapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo &f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(f.filePath());
        files.insert(f.fileName(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

} // namespace testsupport

QString testsupport::useHomeForTheApplication(const QString &home)
{
    // The application finds its data folder through the platform's standard paths.
    qputenv("XDG_DATA_HOME", home.toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.toLocal8Bit()); // owner-only, as the platform wants
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString folder = QDir(home).filePath(QStringLiteral("Lumara/LumaraLaundry"));
    QDir().mkpath(folder);
    return folder;
}
