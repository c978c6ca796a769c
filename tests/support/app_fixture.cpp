#include "support/app_fixture.h"

#include "fakes/fake_desktop.h"
#include "fakes/fake_relay.h"
#include "about/legal_service.h"
#include "vocabulary/settings.h"
#include "messaging/message_sender.h"
#include "support/shop.h"
#include "support/test_support.h"

AppFixture::AppFixture(const QString &version)
    : state(testshop::newDb(now), version, [this] { return now; }, [this] { return monotonic; },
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

void AppFixture::markSetUp()
{
    engine().setSetting(SettingKey::setupDone, QStringLiteral("1"));
    engine().setSetting(SettingKey::tourDone, QStringLiteral("1"));
}

qint64 AppFixture::addCustomer(const QString &name, const QString &phone, bool optIn)
{
    return testshop::addCustomer(engine(), name, phone, optIn);
}

qint64 AppFixture::thobeOrder(std::optional<qint64> customerId, qint64 qty)
{
    return testshop::thobeOrder(engine(), customerId, qty);
}

QString AppFixture::scanToken(qint64 orderId)
{
    return engine().order(orderId).text(u"scan_token");
}

qint64 AppFixture::count(const QString &table, const QString &where)
{
    return testsupport::count(db(), table, where);
}
