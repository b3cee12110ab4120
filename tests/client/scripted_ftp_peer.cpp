#include "scripted_ftp_peer.h"

#include <QTimer>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {
constexpr int kDataConnectionWaitMs = 5000;
}

ScriptedFtpPeer::ScriptedFtpPeer(quint16 port) {
    control_.listen(QHostAddress::LocalHost, port);
    data_.listen(QHostAddress::LocalHost);
    connect(&control_, &QTcpServer::newConnection, this, [this] {
        QTcpSocket *connection = control_.nextPendingConnection();
        if (!connection)
            return;
        // A connection that arrives while another is open need not be the client's: a relay
        // opens a link for every connection it accepts, a silent one too, and such a link may
        // come after the session's own. It becomes the one answered once it sends a command.
        if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState)
            socket_ = connection;
        ++connections_;
        connection->write(greeting_);
        connect(connection, &QTcpSocket::readyRead, this, [this, connection] {
            socket_ = connection;
            OnCommand();
        });
    });
}

// The key must look as OnCommand builds it: the verb in upper case, and for SITE also the next
// word exactly as the client sent it, as in "SITE ENCF". A second handler for a verb replaces the
// first.
void ScriptedFtpPeer::On(const QByteArray &verb, Handler handler) {
    handlers_.insert(verb, std::move(handler));
}

void ScriptedFtpPeer::Inject(const QByteArray &bytes) {
    if (socket_)
        socket_->write(bytes);
}

void ScriptedFtpPeer::OnCommand() {
    // Half a line stays in the socket until the rest arrives; several lines that came together are
    // answered in turn.
    while (socket_ && socket_->canReadLine()) {
        const QByteArray line = socket_->readLine().trimmed();
        received_ << QString::fromUtf8(line);
        // Splits at the first blank only: "RETR a b.txt" gives "RETR" and "a b.txt".
        const auto split = [](const QByteArray &text) {
            const qsizetype blank = text.indexOf(' ');
            return blank < 0 ? std::make_pair(text, QByteArray())
                             : std::make_pair(text.left(blank), text.mid(blank + 1));
        };
        auto [verb, argument] = split(line);
        verb = verb.toUpper();
        if (verb == "SITE") {
            const auto [name, rest] = split(argument);
            verb += ' ' + name;
            argument = rest;
        }
        Answer(verb, argument);
    }
}

void ScriptedFtpPeer::Answer(const QByteArray &verb, const QByteArray &argument) {
    const auto handler = handlers_.constFind(verb);
    const Reply reply = handler != handlers_.constEnd() ? (*handler)(argument) : Default(verb, argument);
    // The handler has already run; only the sending waits. Commands that arrive meanwhile are not
    // held back, so their replies can overtake this one.
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, [this, verb, reply] { SendReply(verb, reply); });
    else
        SendReply(verb, reply);
}

void ScriptedFtpPeer::SendReply(const QByteArray &verb, const Reply &reply) {
    if (!socket_)
        return;
    // 426 ends a transfer that began (its data broken off); every other 4xx and 5xx refuses.
    const bool refused =
        (reply.control.startsWith('4') && !reply.control.startsWith("426")) || reply.control.startsWith('5');
    if ((verb != "LIST" && verb != "RETR" && verb != "STOR") || refused) {
        // A refused transfer gets no data: its data connection goes unused.
        if (refused && verb != "PASV")
            if (QTcpSocket *unused = data_.nextPendingConnection())
                unused->abort();
        WriteControl(reply.control, reply.byteIntervalMs);
        if (verb == "QUIT")
            socket_->disconnectFromHost();
        return;
    }
    QTcpSocket *data = TakeDataConnection();
    if (!data) {
        socket_->write("425 No data connection\r\n");
        return;
    }
    socket_->write("150 Here it comes\r\n");
    if (verb == "STOR") {
        // What arrives is kept; the final reply comes when the client ends the data, unless
        // the transfer is to stall.
        stored_.clear();
        storeData_ = data;
        connect(data, &QTcpSocket::readyRead, this, [this, data] { stored_ += data->readAll(); });
        if (!reply.keepDataOpen)
            connect(data, &QTcpSocket::disconnected, this, [this, data, reply] {
                stored_ += data->readAll();
                WriteControl(reply.control, reply.byteIntervalMs);
            });
        return;
    }
    data->write(reply.data);
    if (reply.keepDataOpen) {
        WriteControl(reply.control, reply.byteIntervalMs); // a final reply that does not wait for the data
        return;
    }
    data->disconnectFromHost();
    QTimer::singleShot(20, this, [this, reply] { WriteControl(reply.control, reply.byteIntervalMs); });
}

bool ScriptedFtpPeer::StoreDataOpen() const {
    if (!storeData_ || storeData_->socketDescriptor() < 0)
        return false;
    tcp_info info{};
    socklen_t size = sizeof info;
    return ::getsockopt(int(storeData_->socketDescriptor()), IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
           info.tcpi_state == TCP_ESTABLISHED;
}

// Blocks for up to kDataConnectionWaitMs if the client has not connected yet; null after that,
// which SendReply answers with 425.
QTcpSocket *ScriptedFtpPeer::TakeDataConnection() {
    if (!data_.hasPendingConnections())
        data_.waitForNewConnection(kDataConnectionWaitMs);
    return data_.nextPendingConnection();
}

// With an interval, one byte goes now and the timer calls back with the rest: "226" at 10 ms sends
// its digits at about 0, 10 and 20 ms. The empty rest ends the chain.
void ScriptedFtpPeer::WriteControl(const QByteArray &bytes, int byteIntervalMs) {
    if (!socket_ || bytes.isEmpty())
        return;
    if (byteIntervalMs <= 0) {
        socket_->write(bytes);
        return;
    }
    socket_->write(bytes.left(1));
    QTimer::singleShot(byteIntervalMs, this,
                       [this, rest = bytes.mid(1), byteIntervalMs] { WriteControl(rest, byteIntervalMs); });
}

ScriptedFtpPeer::Reply ScriptedFtpPeer::Default(const QByteArray &verb, const QByteArray &argument) {
    if (verb == "USER")
        return {"331 Password please\r\n"};
    if (verb == "PASS")
        return {"230 Signed in\r\n"};
    if (verb == "PWD")
        return {"257 \"/home/x\" is the current folder\r\n"};
    if (verb == "PASV") {
        // The port travels as two numbers, high byte first: 50000 becomes 195,80, as 195 * 256 +
        // 80 = 50000.
        const quint16 port = data_.serverPort();
        return {"227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256) + "," +
                QByteArray::number(port % 256) + ")\r\n"};
    }
    if (verb == "LIST" || verb == "RETR")
        return {"226 Done\r\n"};
    if (verb == "SIZE")
        return {"213 4096\r\n"};
    if (verb == "QUIT")
        return {"221 Bye\r\n"};
    // The code also steers SendReply: one that starts with 4 or 5 counts as a refusal and drops a
    // waiting data connection.
    if (verb == "CODE") // "CODE 550": the test asks for a reply of that code
        return {argument + " As asked\r\n"};
    if (verb == "SITE SYSTIM")
        return {"500 Unknown\r\n"};
    if (verb.startsWith("SITE ENCF"))
        return {"550 No more company folders\r\n"};
    return {"200 OK\r\n"};
}
