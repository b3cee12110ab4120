#pragma once

// A loopback TCP forwarder in front of the relay that can hold its first connection (a
// window's control connection): while held, what the relay sends on it waits here, so the
// window's request in flight stays in flight for as long as the test wants. Every later
// connection (the player's own, the stream) passes freely. Runs on the test's thread,
// whose event loop also runs inside the client's waits.

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class HoldingForwarder : public QObject {
public:
    explicit HoldingForwarder(int targetPort) : targetPort_(quint16(targetPort)) {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = server_.nextPendingConnection())
                Accept(client);
        });
        server_.listen(QHostAddress::LocalHost);
    }
    int Port() const { return server_.serverPort(); }
    int Connections() const { return accepted_; }

    // Released, what waited goes on at once.
    void Hold(bool on) {
        held_ = on;
        if (!on && first_ && firstClient_)
            Pass(*first_.data(), *firstClient_.data());
    }

private:
    void Accept(QTcpSocket *client) {
        auto *upstream = new QTcpSocket(client);
        if (accepted_++ == 0) {
            first_ = upstream;
            firstClient_ = client;
        }
        connect(client, &QTcpSocket::readyRead, upstream, [=] { upstream->write(client->readAll()); });
        connect(upstream, &QTcpSocket::readyRead, client, [=, this] {
            if (!(held_ && upstream == first_))
                Pass(*upstream, *client);
        });
        const auto closeBoth = [=] {
            client->disconnectFromHost();
            upstream->abort();
            client->deleteLater();
        };
        connect(client, &QTcpSocket::disconnected, client, closeBoth);
        connect(upstream, &QTcpSocket::disconnected, client, closeBoth);
        connect(upstream, &QTcpSocket::errorOccurred, client, closeBoth);
        upstream->connectToHost(QHostAddress::LocalHost, targetPort_);
    }
    static void Pass(QTcpSocket &from, QTcpSocket &to) { to.write(from.readAll()); }

    QTcpServer server_;
    quint16 targetPort_;
    int accepted_ = 0;
    bool held_ = false;
    QPointer<QTcpSocket> first_;
    QPointer<QTcpSocket> firstClient_;
};
