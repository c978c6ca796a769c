// Checks a backup file the way a restore would and says what it holds, for
// support staff helping a shop on the telephone:
//   backup_check <backup file>   (the passphrase is the first line of standard input)
// It reads the passphrase from standard input rather than the command line, so
// it never shows in the process list or the shell's history, and never prints
// it: typed at a console (no echo; on Windows in the console's own characters, so
// Arabic letters and digits arrive whatever the code page) or piped in as UTF-8.
// Exit codes: 0 the file is good, 1 a usage error or a file that cannot be read,
// 2 the file was refused (one line "refused: <code>: <detail>" on standard error).

#include "platform/secret_line.h"
#include "storage/backup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

namespace {

void printField(const char *label, const QString &value)
{
    std::fprintf(stdout, "%s: %s\n", label, value.toUtf8().constData());
}

int fail(const std::string &message)
{
    std::fprintf(stderr, "backup_check: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: backup_check <backup file>\n"
                             "The backup's passphrase is read from the first line of standard input.\n");
        return 1;
    }
    const QString path = args.at(1);
    const QFileInfo info(path);
    if (!info.exists())
        return fail("no such file: " + path.toStdString());
    if (info.isDir())
        return fail(path.toStdString() + " is a folder, not a backup file");
    {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            return fail("cannot read " + path.toStdString() + ": " + probe.errorString().toStdString());
    }

    const std::optional<std::string> line = platform::readSecretLine();
    if (!line)
        return fail("no passphrase on standard input (type it, or pipe it in as the first line)");
    const QString passphrase = QString::fromStdString(*line);

    // The checked copy of the database goes to a folder of our own, removed on exit.
    QTemporaryDir work;
    if (!work.isValid())
        return fail("cannot make a working folder: " + work.errorString().toStdString());

    BackupSummary s;
    try {
        s = inspectBackup(path, passphrase, work.path());
    } catch (const BackupRefused &e) {
        std::fprintf(stderr, "refused: %s: %s\n", e.code().toUtf8().constData(), e.what());
        return 2;
    } catch (const std::exception &e) {
        return fail(std::string("the check could not run: ") + e.what());
    }

    printField("Shop name", s.shopName.isEmpty() ? QStringLiteral("(not set)") : s.shopName);
    printField("Schema version", QString::number(s.schemaVersion));
    printField("Orders", QString::number(s.orders));
    printField("Customers", QString::number(s.customers));
    printField("Last order", s.lastOrderAt ? QDateTime::fromMSecsSinceEpoch(*s.lastOrderAt).toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                           : QStringLiteral("none"));
    return 0;
}
