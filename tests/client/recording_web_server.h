/*
 * Gathers the bytes of each connection until a whole request is there, then records it, answers
 * and closes, so a connection serves one request. All of this happens in Qt signal handlers, so
 * the event loop must run before a test can find anything in the record. Tests build addresses
 * with Url and look up what arrived with To.
 */
#pragma once

// A small web server on 127.0.0.1 that records each request (method, path, headers, body)
// and answers each with a page naming its path ("404 Not Found" below /missing).
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    // A header sent twice keeps its last value.
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

class RecordingWebServer : public QObject {
    Q_OBJECT
public:
    RecordingWebServer() {
        // Port 0 lets the system pick a free port; Url reads it back.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString Url(const QString &path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    // The requests for a path (the browser also asks for its icon).
    QList<RecordedRequest> To(const QByteArray &path) const {
        // The whole target is compared, query included: "/a?x=1" does not match "/a".
        QList<RecordedRequest> matching;
        for (const RecordedRequest &request : requests)
            if (request.path == path)
                matching << request;
        return matching;
    }

    QList<RecordedRequest> requests;

private:
    // Runs on each arrival and starts parsing from the beginning again; until head and body are
    // complete it returns and leaves the bytes in pending_.
    void Read(QTcpSocket *socket) {
        QByteArray &buffer = pending_[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        RecordedRequest request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        // "GET /a HTTP/1.1" gives "GET" and "/a". value() yields an empty text where a part is
        // absent, so a malformed line does not index out of range.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // The 4 is the blank line's "\r\n\r\n": a head of 100 bytes and a body of 20 need 124.
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        // buffer refers to this entry and must not be used from here on; the body was copied out
        // before.
        pending_.remove(socket);
        requests << request;
        const QByteArray page = "<html><body>page " + request.path + "</body></html>";
        const QByteArray status = request.path.startsWith("/missing") ? "404 Not Found" : "200 OK";
        socket->write("HTTP/1.1 " + status +
                      "\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(page.size()) + "\r\n\r\n" + page);
        // Qt sends what is still queued before it closes the connection.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QMap<QTcpSocket *, QByteArray> pending_;
};
