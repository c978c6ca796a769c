#include "support/app_fixture.h"

#include "fakes/fake_desktop.h"
#include "fakes/fake_relay.h"
#include "about/legal_service.h"
#include "vocabulary/settings.h"
#include "messaging/message_sender.h"
#include "storage/catalogue.h"
#include "storage/schema.h"

static Db freshShopDb(qint64 now)
{
    Db db = Db::open(QStringLiteral(":memory:"));
    db.exec(QString::fromUtf8(kCreationScript));
    seedDefaults(db, now);
    ensureIndexes(db);
    db.exec(QStringLiteral("pragma foreign_keys = on"));
    return db;
}

AppFixture::AppFixture(const QString &version)
    : state(freshShopDb(now), version, [this] { return now; }, [this] { return monotonic; },
            std::make_unique<FakeDesktop>(home.filePath(QStringLiteral("Downloads")), shownFiles))
{
}

void AppFixture::useRelay(const FakeRelay &relay, const QString &accessKey)
{
    engine().setSetting(SettingKey::relayUrl, relay.baseUrl());
    engine().setSetting(SettingKey::relayAccessKey, accessKey);
    const TimeLimits quick{3000, 4000, 1500};
    state.messageSender().setTimeLimits(quick);
    state.legalService().setTimeLimits(quick);
    state.updateService().setTimeLimits(quick, TimeLimits{2000, 0, 0});
}

qint64 AppFixture::addCustomer(const QString &name, const QString &phone, bool optIn)
{
    db().run(QStringLiteral("insert into customers (name, phone, whatsapp_opt_in, created_at) values (?, ?, ?, ?)"),
             {name, phone, optIn ? 1 : 0, now});
    return db().lastInsertId();
}

qint64 AppFixture::thobeOrder(std::optional<qint64> customerId, qint64 qty)
{
    const qint64 item = db().scalar(QStringLiteral("select id from items where name = ?"), {QStringLiteral("ثوب")})
                            .toLongLong();
    return engine().createOrder({.customerId = customerId, .lines = {{item, QStringLiteral("wash_iron"), qty}}}).orderId;
}

QString AppFixture::scanToken(qint64 orderId)
{
    return engine().order(orderId).text(u"scan_token");
}

qint64 AppFixture::count(const QString &table, const QString &where)
{
    return db().scalar("select count(*) from " + table + (where.isEmpty() ? QString() : " where " + where)).toLongLong();
}
