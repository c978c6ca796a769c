/*
 * A lock file decides which process owns a data folder, and a local socket lets later starts talk
 * to that owner. claim takes the lock and only then serves the socket; askRunningToShow is the
 * client side, which sends one line and reads one back. The socket name is a hash of the folder's
 * absolute path, so both sides arrive at it on their own. closing_ is read as a request comes in
 * and picks the answer.
 */
#include "app/single_instance.h"

#include "platform/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace {

const QByteArray kShow = QByteArrayLiteral("show\n");
const QByteArray kShown = QByteArrayLiteral("ok\n");
const QByteArray kClosing = QByteArrayLiteral("closing\n");

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent),
      serverName_(QStringLiteral("lumara-laundry-") +
                  QString::fromLatin1(QCryptographicHash::hash(QDir(dataFolder).absolutePath().toUtf8(),
                                                               QCryptographicHash::Sha256)
                                          .toHex()
                                          .left(24))),
      lock_(QDir(dataFolder).filePath(QStringLiteral("laundry.lock")))
{
    // Never stale by age: only a holder whose process is gone gives the lock up.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    // The server closes while the lock is still held. With the lock released first, a new holder
    // could already be listening on the same name when this close cleans up the old socket.
    // server_ is null when claim never got the lock.
    if (server_)
        server_->close();
    lock_.unlock();
}

bool SingleInstance::claim(int waitMs)
{
    if (!lock_.tryLock(waitMs))
        return false;
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a copy that was killed: the lock says none runs now.
    QLocalServer::removeServer(serverName_);
    // A failed listen still leaves the claim true: the lock guards the folder, and later starts
    // merely get no answer.
    if (!server_->listen(serverName_))
        qCWarning(lcApp).noquote() << QStringLiteral("single instance: cannot listen for later starts: ") +
                                          server_->errorString();
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                // A line may arrive in pieces; readyRead fires again when more comes.
                if (!socket->canReadLine())
                    return;
                if (socket->readLine(64) == kShow) {
                    socket->write(closing_ ? kClosing : kShown);
                    // Sent before showRequested, because directly connected slots run inside the
                    // emit and would keep the asker waiting.
                    socket->flush();
                    if (!closing_)
                        Q_EMIT showRequested();
                }
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

SingleInstance::Answer SingleInstance::askRunningToShow(int ms)
{
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(ms))
        return Answer::None;
    socket.write(kShow);
    if (!socket.waitForBytesWritten(ms))
        return Answer::None;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(ms))
            return Answer::None;
    const QByteArray answer = socket.readLine(64);
    return answer == kShown ? Answer::Shown : answer == kClosing ? Answer::Closing : Answer::None;
}
