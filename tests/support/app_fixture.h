#pragma once
// An application state over the test shop (testshop::newDb), with a wall clock
// and a monotonic clock that the test moves by hand, a fake desktop, and a helper
// to point the relay at a local fake server.

#include "app/app_state.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class FakeRelay;

struct AppFixture {
    static constexpr qint64 kDay = 86400000;

    // The version the installation runs unless a test names another.
    static inline const QString kVersion = QStringLiteral("1.4.2");

    explicit AppFixture(const QString &version = kVersion);
    AppFixture(const AppFixture &) = delete;

    qint64 now = 1765000000000; // 2025-12-06, epoch ms
    qint64 monotonic = 0;       // microseconds
    QTemporaryDir home;         // holds the fake Downloads folder (created on demand)
    std::shared_ptr<QStringList> shownFiles = std::make_shared<QStringList>();
    AppState state;

    Engine &engine() { return state.engine(); }
    Db &db() { return state.engine().db(); }
    QString downloadsFolder() const { return home.filePath(QStringLiteral("Downloads")); }

    // The relay at the fake server, with an access key; short time limits so a
    // silent server ends a request quickly.
    void useRelay(const FakeRelay &relay, const QString &accessKey = QStringLiteral("shop-key-1"));

    // A shop in daily use: first-run setup done and the guided tour seen, so the
    // window opens on the frame with nothing over it.
    void markSetUp();

    qint64 addCustomer(const QString &name, const QString &phone, bool optIn = true);
    // An order of `qty` thobes (wash and iron) for the customer.
    qint64 thobeOrder(std::optional<qint64> customerId, qint64 qty);
    QString scanToken(qint64 orderId);
    qint64 count(const QString &table, const QString &where = QString());
};
