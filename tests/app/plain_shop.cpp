// Writes a plain (unencrypted) version-10 shop database with the test fixtures'
// small shop and the given relay address, for checks that start the real
// application: its only configuration is the database's settings table.
//   plain_shop <database path> <relay url>
#include "support/fixtures.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <database path> <relay url>\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (QFile::exists(path)) {
        std::fprintf(stderr, "%s exists already\n", argv[1]);
        return 1;
    }
    try {
        fixtures::createPlainDatabase(path, 10);
        Db db = Db::open(path);
        db.run(QStringLiteral("insert into settings (key, value) values ('relay_url', ?)"),
               {QString::fromLocal8Bit(argv[2])});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
