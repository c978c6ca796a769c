#include "support/relay_fixture.h"

#include <QNetworkProxy>

RelayFixture::RelayFixture(Relay use, const QString &version) : app(version)
{
    // Requests to 127.0.0.1 must never go through a proxy of the machine.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    listening = relay.listen();
    if (use == Relay::pointed)
        pointRelay();
}
