#pragma once
// The network tests' setting: an application state over the test shop
// (AppFixture) and a fake relay listening on the loopback interface, the state
// pointed at it with short time limits, and the waits these tests share.

#include "fakes/fake_relay.h"
#include "support/app_fixture.h"

#include <QByteArray>
#include <QFuture>
#include <QSignalSpy>
#include <QTest>

#include <functional>

struct RelayFixture {
    // How long a test waits for an answer or a result before giving up on it.
    static constexpr int kWaitMs = 15000;

    enum class Relay { pointed, notPointed };

    explicit RelayFixture(Relay use = Relay::pointed, const QString &version = AppFixture::kVersion);
    RelayFixture(const RelayFixture &) = delete;

    // The server is declared first so that it outlives the state's requests.
    FakeRelay relay;
    AppFixture app;
    bool listening = false;

    // The state's relay at the fake server with an access key (done on
    // construction unless asked otherwise).
    void pointRelay(const QString &accessKey = QStringLiteral("shop-key-1")) { app.useRelay(relay, accessKey); }

    // How many requests the relay saw for paths starting with `path` (all of them
    // for an empty one).
    qsizetype requestCount(const QByteArray &path = QByteArray()) const { return relay.requestsTo(path).size(); }

    // Runs the event loop until `future` finishes, at most `timeoutMs`; true when it finished.
    template <typename T>
    static bool finish(const QFuture<T> &future, int timeoutMs = kWaitMs)
    {
        return QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs);
    }

    // The result of `future` once it finished; one still running after the wait
    // fails the test (its result then waits for the end).
    template <typename T>
    static T resultOf(const QFuture<T> &future)
    {
        [&] { QVERIFY2(finish(future), "no result in time"); }();
        return future.result();
    }

    // Calls `start` and waits for the state to emit `signal` (e.g.
    // &AppState::updateCheckFinished) afterwards; true when it did in time.
    template <typename Signal>
    bool waitFor(Signal signal, const std::function<void()> &start, int timeoutMs = kWaitMs)
    {
        QSignalSpy spy(&app.state, signal);
        start();
        return spy.wait(timeoutMs);
    }

    // A forced release check, and an about refresh, each waited for to its end.
    bool checkReleaseNow()
    {
        return waitFor(&AppState::updateCheckFinished, [this] { app.state.checkUpdate(true); });
    }
    bool refreshAboutNow()
    {
        return waitFor(&AppState::aboutRefreshFinished, [this] { app.state.refreshAbout(); });
    }
};
