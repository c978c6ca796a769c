// The shop side of tools/xtest_scan.py, which types codes into the running
// application through the X server the way a reader does:
//   scan_probe prepare <demo data folder>   copies the shop into this user's data
//       folder (XDG_DATA_HOME decides where), points the relay at a closed local
//       port, and prints "token <id> <scan token>" of an order in progress and
//       "qr <id> <QR text>" of a tax order in progress
//   scan_probe status <id>...                prints "<id> <status>" for each order

#include "app/app_state.h"
#include "app/startup.h"
#include "domain/repository.h"
#include "platform/key_protector.h"
#include "tax/zatca_qr.h"
#include "vocabulary/settings.h"
#include "shell/run_cashier.h"

#include <QGuiApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<AppState> openShop()
{
    const auto protector = platform::systemKeyProtector();
    return std::make_unique<AppState>(openShopDatabase(DataFiles(ensureDataFolder()), *protector, wallClock()),
                                      QStringLiteral("1.0.0"));
}

int prepare(const QString &source)
{
    const QString target = ensureDataFolder();
    for (const char *name : {"laundry.db", "laundry.key"}) {
        const QString to = QDir(target).filePath(QString::fromLatin1(name));
        QFile::remove(to);
        if (!QFile::copy(QDir(source).filePath(QString::fromLatin1(name)), to)) {
            std::fprintf(stderr, "cannot copy %s from %s\n", name, qPrintable(source));
            return 1;
        }
    }
    const auto state = openShop();
    Engine &engine = state->engine();
    engine.setSetting(SettingKey::relayUrl, QStringLiteral("http://127.0.0.1:9"));
    Db &db = engine.db();
    const qint64 tax = db.scalar(QStringLiteral(
        "select max(id) from orders where status = 'in_progress' and invoice_kind = 'simplified'")).toLongLong();
    const qint64 plain = db.scalar(QStringLiteral(
        "select min(id) from orders where status = 'in_progress' and id <> ?"), {tax}).toLongLong();
    if (plain == 0 || tax == 0) {
        std::fprintf(stderr, "the shop has no two orders in progress, one of them a tax order\n");
        return 1;
    }
    const std::optional<OrderDetail> taxOrder = state->repo().orderDetail(tax);
    std::printf("token %lld %s\n", plain, qPrintable(state->repo().orderDetail(plain)->scanToken));
    std::printf("qr %lld %s\n", tax,
                qPrintable(invoiceQr(*taxOrder->tax, taxOrder->row.createdAt, taxOrder->row.total)));
    state->dispose();
    return 0;
}

int status(const QStringList &ids)
{
    const auto state = openShop();
    for (const QString &id : ids) {
        const std::optional<OrderDetail> order = state->repo().orderDetail(id.toLongLong());
        std::printf("%s %s\n", qPrintable(id), order ? qPrintable(order->row.status) : "missing");
    }
    state->dispose();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    configureApplication();
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 2 && args.at(0) == QLatin1String("prepare"))
            return prepare(args.at(1));
        if (args.size() >= 2 && args.at(0) == QLatin1String("status"))
            return status(args.mid(1));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: scan_probe prepare <demo data folder> | status <order id>...\n");
    return 2;
}
