#include "core/files/paste_done_channel.h"

#include "core/util/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <atomic>

namespace {

const QByteArray kNotice = "paste done\n";
const QString kSocketPrefix = QStringLiteral("quorix-window-");

// A private folder of the user (XDG_RUNTIME_DIR), else the temporary folder; the process
// id and a counter keep two windows of one process apart.
QString SocketPath() {
    static std::atomic<int> counter{0};
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QStringLiteral("%1/%2%3-%4")
        .arg(folder, kSocketPrefix)
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

} // namespace

PasteDoneChannel::PasteDoneChannel(QObject *parent) : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = SocketPath();
    QLocalServer::removeServer(path); // a leftover of a process that died with this id
    if (server_->listen(path))
        name_ = path;
    else
        Log(QStringLiteral("Paste-done socket %1: %2").arg(path, server_->errorString()));
    connect(server_, &QLocalServer::newConnection, this, &PasteDoneChannel::Accept);
}

PasteDoneChannel::~PasteDoneChannel() {
    server_->close();
}

void PasteDoneChannel::Accept() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine(64);
            socket->disconnectFromServer();
            if (line == kNotice)
                emit pasteDone();
        });
    }
}

bool PasteDoneChannel::Notify(const QString &name) {
    // The name comes from the clipboard, which any program may fill: only our sockets.
    if (!QFileInfo(name).fileName().startsWith(kSocketPrefix)) {
        Log(QStringLiteral("Paste-done notice not sent to a foreign socket name"));
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectWaitMs)) {
        Log(QStringLiteral("Paste-done notice to %1 not delivered: %2").arg(name, socket.errorString()));
        return false;
    }
    socket.write(kNotice);
    const bool sent = socket.waitForBytesWritten(kConnectWaitMs);
    socket.disconnectFromServer();
    return sent;
}
