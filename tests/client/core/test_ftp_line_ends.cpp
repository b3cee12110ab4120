// Reply and listing line ends as some servers send them: lone line feeds, multi-line
// replies, and a listing line cut between two network reads. A scripted peer on loopback
// controls the byte stream exactly, which no real server lets a test do.
#include "core/ftp/ftp_client.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {

// The control socket, the data listener and the delayed writes all belong to the test's own
// thread. The peer therefore answers only while events are processed there, which has to happen
// inside the client calls that wait for a reply.
class ScriptedPeer : public QObject {
public:
    ScriptedPeer() {
        // Listening without a port number lets the system pick a free one, so both ports are known
        // as soon as the constructor returns.
        control_.listen(QHostAddress::LocalHost);
        data_.listen(QHostAddress::LocalHost);
        connect(&control_, &QTcpServer::newConnection, this, [this] {
            socket_ = control_.nextPendingConnection();
            socket_->write("220 lone line feeds here\n");
            connect(socket_, &QTcpSocket::readyRead, this, [this] { OnCommand(); });
        });
    }
    quint16 Port() const { return control_.serverPort(); }

private:
    void OnCommand() {
        // One readyRead can bring several commands or half of one. The loop takes complete lines
        // and leaves an unfinished one in the socket's buffer for the next signal.
        while (socket_->canReadLine()) {
            const QByteArray line = socket_->readLine().trimmed();
            if (line.startsWith("USER")) {
                socket_->write("331 password please\n");
            } else if (line.startsWith("PASS")) {
                // The middle line carries the code twice but with a dash after the first, so a
                // client that looks for "230" anywhere would stop too early. The reply ends at
                // "230" followed by a blank.
                socket_->write("230-Welcome\n230-second line with 230 inside\n230 signed in\n");
            } else if (line == "PWD") {
                socket_->write("257 \"/home/x\" current\n");
            } else if (line == "PASV") {
                const quint16 port = data_.serverPort();
                // The port travels as two bytes: 50000 goes out as 195,80, since 195 * 256 + 80 =
                // 50000.
                socket_->write("227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256) +
                               "," + QByteArray::number(port % 256) + ")\n");
            } else if (line == "LIST") {
                SendListing();
            } else {
                socket_->write("502 not here\n");
            }
        }
    }
    void SendListing() {
        // The client has to be connected to the passive port before LIST is handled; with no
        // connection pending, the listing is refused with 425.
        QTcpSocket *data = data_.nextPendingConnection();
        if (!data) {
            socket_->write("425 no data connection\n");
            return;
        }
        socket_->write("150 here it comes\n");
        // The cut falls inside the name "Photos". The flush and the pause of 100 ms let the first
        // half arrive as a read of its own.
        data->write("drwxr-xr-x 1 u g 4096 Jan  5 09:15 Pho");
        data->flush();
        // With the data socket as context, the timer is dropped if that socket is destroyed first.
        QTimer::singleShot(100, data, [this, data] {
            data->write(
                "tos\n-rw-r--r-- 1 u g 12 Jan  5 09:15 a.txt\r\n-rw-r--r-- 1 u g 1 Jan  5 09:15 last.txt");
            // disconnectFromHost still sends what is buffered, then closes. The close also ends
            // the last line, which has no line end, and 226 follows 50 ms later.
            data->disconnectFromHost();
            QTimer::singleShot(50, socket_, [this] { socket_->write("226 done\n"); });
        });
    }

    QTcpServer control_;
    QTcpServer data_;
    QTcpSocket *socket_ = nullptr;
};

} // namespace

class FtpLineEndsTest : public QObject {
    Q_OBJECT

private slots:
    void loneLineFeedsAndCutLines() {
        ScriptedPeer peer;
        TFtpClient ftp;
        ftp.Settings().port = QString::number(peer.Port());
        ftp.Settings().userName = "u";
        ftp.Settings().password = "p";
        QVERIFY2(ftp.Connect(), qPrintable(ftp.LastError()));
        QCOMPARE(ftp.StatusCode(), 230);
        QVERIFY(ftp.LastResponse().startsWith("230-Welcome\n"));
        QVERIFY(ftp.LastResponse().endsWith("230 signed in"));
        // Created after the sign-in, so the spy holds replies from PWD onwards.
        QSignalSpy replies(&ftp, &TFtpClient::display);
        QVERIFY(ftp.Pwd());
        QCOMPARE(replies.last().at(0).toString(), QString("257 \"/home/x\" current"));

        QSignalSpy lines(&ftp, &TFtpClient::displayFile);
        ftp.Settings().displayFileMode = true;
        QVERIFY2(ftp.List(), qPrintable(ftp.LastError() + ftp.LastResponse()));
        QStringList received;
        for (const QList<QVariant> &line : lines)
            received << line.at(0).toString();
        // The middle line was sent with CR LF and the first with LF alone; both must come out
        // without a trailing line end.
        QCOMPARE(received, QStringList({"drwxr-xr-x 1 u g 4096 Jan  5 09:15 Photos",
                                        "-rw-r--r-- 1 u g 12 Jan  5 09:15 a.txt",
                                        "-rw-r--r-- 1 u g 1 Jan  5 09:15 last.txt"}));
        QCOMPARE(ftp.StatusCode(), 226);
    }
};

QTEST_GUILESS_MAIN(FtpLineEndsTest)
#include "test_ftp_line_ends.moc"
