// relay_fake_cloud PORT RELAY_BASE APP_SECRET: the fake Cloud API for the
// development run (tools/dev.sh relay). It accepts every message and upload, and
// plays the webhook: "delivered" two seconds after a message, "read" after five.
// Each call is printed as one line (path and template, never the number).

#include "fake_cloud_api.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fputs("usage: relay_fake_cloud PORT RELAY_BASE APP_SECRET\n", stderr);
        return 2;
    }
    FakeCloudApi cloud;
    if (!cloud.listen(quint16(args[1].toUInt()))) {
        std::fprintf(stderr, "relay_fake_cloud: cannot listen on port %s\n", qPrintable(args[1]));
        return 1;
    }
    cloud.playStatuses(args[2], args[3].toUtf8(), 2000, 5000);
    QObject::connect(&cloud, &FakeCloudApi::called, [&cloud] {
        const CloudCall &call = cloud.messages.isEmpty() ? cloud.uploads.constLast() : cloud.messages.constLast();
        std::printf("fake cloud: %s %s\n", call.path.constData(),
                    qPrintable(call.json.value(QLatin1String("template")).toObject().value(QLatin1String("name")).toString()));
        std::fflush(stdout);
    });
    std::printf("fake cloud api on %s\n", qPrintable(cloud.base()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
