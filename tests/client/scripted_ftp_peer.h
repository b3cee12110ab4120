#pragma once

// An FTP server on loopback whose every byte the test decides: replies per command, delays,
// unsolicited lines, listings and downloads that stall or break off. Real servers cannot be
// made to misbehave on cue; the faults these tests catch only show with such a peer.

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

class ScriptedFtpPeer : public QObject {
public:
    // The reply to one command; the data, when the command is LIST or RETR, goes on the data
    // connection first (STOR's data is kept, see Stored). `keepDataOpen` leaves the data
    // connection open (a stalled transfer); the control reply, if any, then comes at once,
    // before the data is through.
    // `byteIntervalMs` sends the control reply one byte at a time, that far apart.
    struct Reply {
        Reply(QByteArray controlReply = {}, QByteArray dataBytes = {}, bool keepOpen = false, int delay = 0,
              int byteInterval = 0)
            : control(std::move(controlReply)), data(std::move(dataBytes)), keepDataOpen(keepOpen),
              delayMs(delay), byteIntervalMs(byteInterval) {}
        QByteArray control;
        QByteArray data;
        bool keepDataOpen;
        int delayMs;
        int byteIntervalMs;
    };
    using Handler = std::function<Reply(const QByteArray &argument)>;

    // Listens on a free loopback port, or on `port`.
    explicit ScriptedFtpPeer(quint16 port = 0);
    quint16 Port() const { return control_.serverPort(); }

    // Replaces the answer to a command (upper-case verb; "SITE getsp" style for SITE).
    void On(const QByteArray &verb, Handler handler);
    void On(const QByteArray &verb, const QByteArray &reply) {
        On(verb, [reply](const QByteArray &) { return Reply{reply}; });
    }
    // What the peer sends as soon as a client connects ("220 scripted peer" unless told);
    // empty: nothing until the first command.
    void SetGreeting(QByteArray greeting) { greeting_ = std::move(greeting); }
    // Bytes on the control connection that no command asked for.
    void Inject(const QByteArray &bytes);
    // The server goes away: the control connection closes at once.
    void DropControl() {
        if (socket_)
            socket_->abort();
    }
    QStringList Received() const { return received_; }
    // The bytes of the last STOR's data connection so far.
    QByteArray Stored() const { return stored_; }
    // Whether the client still holds the last STOR's data connection open, as the system
    // knows it now (also before this peer's event loop has taken what came).
    bool StoreDataOpen() const;
    bool ClientConnected() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }
    // Control connections accepted so far.
    int Connections() const { return connections_; }

private:
    void OnCommand();
    void Answer(const QByteArray &verb, const QByteArray &argument);
    void SendReply(const QByteArray &verb, const Reply &reply);
    Reply Default(const QByteArray &verb, const QByteArray &argument);
    // The client's data connection of a transfer. Through a relay it can arrive after the
    // command that uses it, so a short wait is allowed.
    QTcpSocket *TakeDataConnection();
    void WriteControl(const QByteArray &bytes, int byteIntervalMs);

    QTcpServer control_;
    QTcpServer data_;
    QPointer<QTcpSocket> socket_; // the connection that last sent a command, or the first one open
    QHash<QByteArray, Handler> handlers_;
    QStringList received_;
    QByteArray greeting_ = "220 scripted peer\r\n";
    QByteArray stored_;
    QPointer<QTcpSocket> storeData_;
    int connections_ = 0;
};
