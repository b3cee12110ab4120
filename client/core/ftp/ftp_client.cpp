#include "core/ftp/ftp_client.h"

#include "core/ftp/local_file_mode.h"
#include "core/ftp/window_messages.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <utility>

namespace {

constexpr qint64 kUploadChunk = 64 * 1024;
constexpr qint64 kUploadQueued = 256 * 1024;
// A relay that was just started needs a moment before it listens: refused connects are
// tried again for this long (within the time-out), then the sign-in fails.
constexpr int kConnectRetryMs = 100;
constexpr qint64 kConnectRetryWindowMs = 5000;
constexpr int kGreetingCode = 220;
// A server that reads ABOR only once the data has ended gets the data connection's reset
// after this long without an answer.
constexpr qint64 kAborAnswerWaitMs = 3000;

QString RemotePath(const QString &path) {
    QString result = path;
    // Callers join folder and name with "/", so "/a//b" is sent as "/a/b".
    result.replace(QStringLiteral("//"), QStringLiteral("/"));
    return result;
}

// "226 Done" gives 226. A line under three characters, or one that does not start with a number,
// gives 0, which callers treat as no code.
int CodeOf(const QString &line) {
    if (line.size() < 3)
        return 0;
    bool ok = false;
    const int code = line.left(3).toInt(&ok);
    return ok ? code : 0;
}

} // namespace

TFtpClient::TFtpClient(QObject *parent) : QObject(parent) {
    connect(&control_, &QTcpSocket::readyRead, this, &TFtpClient::OnControlReadyRead);
    // The handlers for connection changes carry no result. They wake the waiting loop, whose
    // condition then looks at the socket's state for itself.
    connect(&control_, &QTcpSocket::disconnected, this, [this] {
        Wake();
        emit sessionClosed();
    });
    connect(&control_, &QTcpSocket::errorOccurred, this, [this] { Wake(); });
    connect(&control_, &QTcpSocket::connected, this, [this] { Wake(); });
}

TFtpClient::~TFtpClient() {
    DropDataConnection();
    control_.abort();
}

bool TFtpClient::Connected() const {
    return control_.state() == QAbstractSocket::ConnectedState;
}

template <typename Body> bool TFtpClient::Run(FtpRequest request, Body body) {
    if (current_ != FtpRequest::None) {
        lastError_ = QStringLiteral("Another request is running");
        return false;
    }
    current_ = request;
    ++requestsStarted_;
    aborting_ = false;
    lastError_.clear();
    const bool ok = body();
    current_ = FtpRequest::None;
    aborting_ = false;
    emit requestDone(request, ok);
    return ok;
}

// The counter matters as much as the quit: WaitFor takes a changed activity_ as a sign of life and
// starts its time-out afresh.
void TFtpClient::Wake() {
    ++activity_;
    if (loop_)
        loop_->quit();
}

bool TFtpClient::WaitFor(const std::function<bool()> &done) {
    QElapsedTimer idle;
    idle.start();
    quint64 seenActivity = activity_;
    const qint64 limit = qint64(settings_.timeoutSeconds) * 1000;
    while (!done()) {
        if (aborting_) {
            lastError_ = QStringLiteral("Aborted");
            return false;
        }
        if (activity_ != seenActivity) {
            seenActivity = activity_;
            idle.restart();
        }
        if (idle.elapsed() >= limit) {
            Fail(QStringLiteral("Timed out"), true);
            return false;
        }
        QEventLoop loop;
        QEventLoop *outer = loop_;
        loop_ = &loop;
        QTimer::singleShot(int(qMin<qint64>(limit - idle.elapsed(), 1000)), &loop, &QEventLoop::quit);
        const int result = LetWindowMessagesRun(loop);
        loop_ = outer;
        if (result < 0) {
            // The program is quitting: no event loop runs any more, so nothing can arrive.
            Fail(QStringLiteral("Quitting"), true);
            return false;
        }
    }
    return true;
}

void TFtpClient::Fail(const QString &error, bool closeControl) {
    lastError_ = error;
    // The data side goes in either case, and a partial download with it. The last reply is cleared
    // only together with the control connection.
    DropDataConnection();
    if (closeControl) {
        // The conversation is out of step: nothing later on this connection can be trusted.
        control_.abort();
        lastResponse_.clear();
        statusCode_ = 0;
    }
}

// A line break would end the command early and make the server read the rest as a second one. True
// means refused; the 501 is made here, so callers that look at the reply see an ordinary refusal.
bool TFtpClient::RefuseLineBreaks(const QString &text) {
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return false;
    lastError_ = QStringLiteral("Refused: a line break in a command argument");
    lastResponse_ = QStringLiteral("501 Refused: a line break in a command argument");
    statusCode_ = 501;
    return true;
}

bool TFtpClient::Send(const QString &line) {
    if (RefuseLineBreaks(line))
        return false;
    if (!Connected()) {
        Fail(QStringLiteral("Not connected"), true);
        return false;
    }
    // Whatever came unasked (a notice, a late greeting) would be taken as this command's reply.
    replies_.clear();
    emit command(line);
    control_.write(line.toUtf8() + "\r\n");
    return true;
}

void TFtpClient::OnControlReadyRead() {
    // One read may bring several lines or half of one. What has no line end yet stays in the
    // buffer for the next read.
    controlBuffer_ += control_.readAll();
    qsizetype end;
    // Entered for a complete line, or with end at -1 when more than the limit has piled up without
    // one. The second case ends the connection below, so the buffer cannot grow without bound.
    while ((end = controlBuffer_.indexOf('\n')) >= 0 || controlBuffer_.size() > kMaxLineLength) {
        if (end < 0 || end > kMaxLineLength) {
            Fail(QStringLiteral("The server sent a reply line over 64 KiB"), true);
            controlBuffer_.clear();
            break;
        }
        QByteArray raw = controlBuffer_.left(end);
        controlBuffer_.remove(0, end + 1);
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        emit display(line);
        replyLines_.append(line);
        // A reply ends with "ddd " (or a bare "ddd"); "ddd-" opens a multi-line reply that
        // ends with the same code followed by a blank.
        const QString &first = replyLines_.first();
        const bool firstIsCode = CodeOf(first) > 0;
        const bool multiLine = firstIsCode && first.size() > 3 && first.at(3) == QLatin1Char('-');
        // In "211-Features", " SIZE", "211 End" the third line completes the reply: it repeats the
        // code and has a blank after it. A middle line that starts with "211-" does not.
        bool complete;
        if (!firstIsCode)
            complete = true; // not a reply line at all: take it alone
        else if (!multiLine)
            complete = true;
        else
            complete = replyLines_.size() > 1 && line.startsWith(first.left(3)) &&
                       (line.size() == 3 || line.at(3) == QLatin1Char(' '));
        if (complete) {
            replies_.append(replyLines_);
            replyLines_.clear();
        }
    }
    Wake();
}

bool TFtpClient::ReadReply(bool greeting) {
    for (;;) {
        if (!WaitFor([this] { return !replies_.isEmpty() || !Connected(); }))
            return false;
        // The wait also ends when the connection closes. Replies that came in before that are
        // still handed out; only an empty queue is a failure.
        if (replies_.isEmpty()) {
            Fail(lastError_.isEmpty() ? QStringLiteral("The connection closed") : lastError_, true);
            return false;
        }
        const QStringList reply = replies_.takeFirst();
        // In a multi-line reply the last line is the one sure to carry the code in its final form.
        const int code = CodeOf(reply.last());
        if (code == kGreetingCode && !greeting)
            continue; // a greeting answers no command
        lastResponse_ = reply.join(QLatin1Char('\n'));
        statusCode_ = code;
        return true;
    }
}

int TFtpClient::Command(const QString &line) {
    // 0 stands for a command that was not sent or got no answer. Divided by 100 it matches none of
    // the reply classes that callers ask for.
    if (!Send(line) || !ReadReply())
        return 0;
    return statusCode_;
}

bool TFtpClient::Simple(const QString &line, int expectedClass) {
    return Command(line) / 100 == expectedClass;
}

bool TFtpClient::Connect() {
    return Run(FtpRequest::Connect, [this] {
        if (RefuseLineBreaks(settings_.userName) || RefuseLineBreaks(settings_.password))
            return false;
        control_.abort();
        controlBuffer_.clear();
        replyLines_.clear();
        replies_.clear();
        QString host = settings_.host;
        quint16 port = settings_.port.toUShort();
        QString user = settings_.userName;
        if (settings_.connectionType == FtpConnectionType::FtpProxy) {
            // The proxy learns the real server from the user name.
            user += QLatin1Char('@') + host;
            if (port != 21)
                user += QLatin1Char(':') + QString::number(port);
            host = settings_.proxyHost;
            port = quint16(settings_.proxyPort);
        }
        if (!ConnectControl(host, port))
            return false;
        // USER goes out before the greeting has come: the relay greets a client that speaks
        // first at once instead of after its second of waiting, and any other server reads
        // the line once it has greeted. The replies then come in order: the greeting, then
        // the answer to USER.
        const QString userLine = QStringLiteral("USER ") + user;
        emit command(userLine);
        control_.write(userLine.toUtf8() + "\r\n");
        do {
            if (!ReadReply(true))
                return false;
        } while (statusCode_ / 100 == 1);
        if (statusCode_ / 100 != 2)
            return false;
        if (!ReadReply())
            return false;
        const int userCode = statusCode_;
        if (userCode / 100 == 2)
            return true;
        if (userCode / 100 != 3)
            return false;
        return Simple(QStringLiteral("PASS ") + settings_.password, 2);
    });
}

bool TFtpClient::ConnectControl(const QString &host, quint16 port) {
    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 limit = qMin(qint64(settings_.timeoutSeconds) * 1000, kConnectRetryWindowMs);
    for (;;) {
        control_.abort();
        control_.connectToHost(host, port);
        const bool waited = WaitFor([this] {
            return control_.state() == QAbstractSocket::ConnectedState ||
                   control_.state() == QAbstractSocket::UnconnectedState;
        });
        if (waited && Connected())
            return true;
        if (!waited || aborting_ || control_.error() != QAbstractSocket::ConnectionRefusedError ||
            elapsed.elapsed() + kConnectRetryMs >= limit) {
            Fail(QStringLiteral("Cannot connect: ") + control_.errorString(), true);
            return false;
        }
        // Refused at once: the relay may still be starting. Retry within the time-out.
        if (!Pause(kConnectRetryMs)) {
            Fail(QStringLiteral("Quitting"), true);
            return false;
        }
    }
}

bool TFtpClient::Pause(int ms, bool withoutUserInput) {
    QEventLoop pause;
    QEventLoop *outer = loop_;
    loop_ = &pause;
    QTimer::singleShot(ms, &pause, &QEventLoop::quit);
    const int result = LetWindowMessagesRun(pause, withoutUserInput ? QEventLoop::ExcludeUserInputEvents
                                                                    : QEventLoop::AllEvents);
    loop_ = outer;
    return result >= 0;
}

bool TFtpClient::PauseUntil(const std::function<bool()> &done) {
    while (!done())
        if (!Pause(1000))
            return false;
    return true;
}

void TFtpClient::EndPause() {
    if (loop_)
        loop_->quit();
}

bool TFtpClient::Pwd() {
    return Run(FtpRequest::Pwd, [this] { return Simple(QStringLiteral("PWD"), 2); });
}

bool TFtpClient::Cwd() {
    return Run(FtpRequest::Cwd,
               [this] { return Simple(QStringLiteral("CWD ") + RemotePath(settings_.remoteFolder), 2); });
}

bool TFtpClient::Size() {
    return Run(FtpRequest::Size, [this] {
        // Stays at -1 until a number has been read, so a failed request cannot leave the size of
        // an earlier file behind.
        sizeResult_ = -1;
        if (!Simple(QStringLiteral("SIZE ") + RemotePath(settings_.remoteFileName), 2))
            return false;
        const QString last = lastResponse_.section(QLatin1Char('\n'), -1);
        bool ok = false;
        // The size follows the code and one blank: "213 1024" gives 1024.
        const qint64 size = last.mid(4).trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        sizeResult_ = size;
        return true;
    });
}

bool TFtpClient::TypeAscii() {
    return Run(FtpRequest::TypeAscii, [this] { return Simple(QStringLiteral("TYPE A"), 2); });
}

bool TFtpClient::TypeImage() {
    return Run(FtpRequest::TypeImage, [this] { return Simple(QStringLiteral("TYPE I"), 2); });
}

bool TFtpClient::Delete() {
    return Run(FtpRequest::Delete,
               [this] { return Simple(QStringLiteral("DELE ") + RemotePath(settings_.remoteFileName), 2); });
}

bool TFtpClient::MakeDir() {
    return Run(FtpRequest::MakeDir,
               [this] { return Simple(QStringLiteral("MKD ") + RemotePath(settings_.remoteFileName), 2); });
}

bool TFtpClient::RemoveDir() {
    return Run(FtpRequest::RemoveDir,
               [this] { return Simple(QStringLiteral("RMD ") + RemotePath(settings_.remoteFileName), 2); });
}

bool TFtpClient::Rename(const QString &newName) {
    return Run(FtpRequest::Rename, [this, &newName] {
        // Checked before RNFR goes out. If the new name were refused only at RNTO, the server
        // would be left with half a rename.
        if (RefuseLineBreaks(newName))
            return false;
        if (!Simple(QStringLiteral("RNFR ") + RemotePath(settings_.remoteFileName), 3))
            return false;
        return Simple(QStringLiteral("RNTO ") + RemotePath(newName), 2);
    });
}

bool TFtpClient::Quote(const QString &line) {
    // Any 2xx counts as success here; a caller that needs one exact code has to read the status
    // code.
    return Run(FtpRequest::Quote, [this, &line] { return Command(line) / 100 == 2; });
}

bool TFtpClient::Quit() {
    return Run(FtpRequest::Quit, [this] {
        const bool ok = Simple(QStringLiteral("QUIT"), 2);
        control_.disconnectFromHost();
        // disconnectFromHost may leave the socket still closing. The abort settles it, so the
        // connection is gone when requestDone is sent.
        if (control_.state() != QAbstractSocket::UnconnectedState)
            control_.abort();
        return ok;
    });
}

void TFtpClient::Abort() {
    // Makes the running WaitFor return false at its next turn. The control connection is closed as
    // well, so another request needs a new Connect first. Run clears the flag when a request
    // starts and when it ends.
    aborting_ = true;
    DropDataConnection();
    control_.abort();
    Wake();
}

void TFtpClient::Close() {
    DropDataConnection();
    control_.abort();
}

void TFtpClient::Cancel() {
    if (current_ == FtpRequest::Put)
        CutUpload();
    else
        Abort();
}

void TFtpClient::CloseDataConnection() {
    if (current_ == FtpRequest::Put) {
        CutUpload();
        return;
    }
    if (data_) {
        dataCut_ = true;
        data_->abort();
    }
    Wake();
}

void TFtpClient::CutUpload() {
    if (data_)
        dataCut_ = true; // no further chunk goes out
    if (transferCommandSent_ && !uploadDone_ && Connected()) {
        // The data connection stays open, silent, until ABOR is answered (Transfer resets
        // it). Before the preliminary reply ABOR waits for it (Transfer sends it then).
        if (preliminaryCame_)
            SendAbor();
    } else {
        // No transfer on the server yet, or all of the file handed over with an orderly
        // end: the server's final reply answers the reset alone, and ABOR would cross it.
        ResetDataSocket();
    }
    Wake();
}

// Written past Send: the replies of the transfer that is being cut must not be dropped.
void TFtpClient::SendAbor() {
    if (aborSent_ || !Connected())
        return;
    aborSent_ = true;
    aborSentAt_.start();
    emit command(QStringLiteral("ABOR"));
    control_.write("ABOR\r\n");
}

void TFtpClient::ResetDataSocket() {
    if (!data_ || data_->state() == QAbstractSocket::UnconnectedState)
        return;
    const linger reset{1, 0};
    ::setsockopt(int(data_->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    data_->abort();
}

void TFtpClient::DropDataConnection() {
    DropDataSocket();
    if (upload_.isOpen())
        upload_.close();
    download_.reset(); // an unfinished download leaves nothing behind
    if (partial_.isOpen())
        partial_.close(); // a partial file stays for the next attempt
}

void TFtpClient::DropDataSocket() {
    if (data_) {
        // The handlers are cut off first, so that abort does not call back into this object.
        // deleteLater is needed because an abort can come from within one of the socket's own
        // signals, by way of progress.
        data_->disconnect(this);
        data_->abort();
        data_->deleteLater();
        data_ = nullptr;
    }
}

bool TFtpClient::OpenPassive() {
    if (!settings_.passive) {
        lastError_ = QStringLiteral("Only passive data connections are supported");
        return false;
    }
    if (Command(QStringLiteral("PASV")) != 227)
        return false;
    static const QRegularExpression numbers(QStringLiteral(R"((\d+),(\d+),(\d+),(\d+),(\d+),(\d+))"));
    const QRegularExpressionMatch match = numbers.match(lastResponse_);
    if (!match.hasMatch()) {
        lastError_ = QStringLiteral("Unreadable passive reply");
        return false;
    }
    const int port = match.captured(5).toInt() * 256 + match.captured(6).toInt();
    if (port <= 0 || port > 65535 || match.captured(5).toInt() > 255 || match.captured(6).toInt() > 255) {
        lastError_ = QStringLiteral("Unreadable passive reply");
        return false;
    }
    // The data connection goes to the host of the control connection, whatever address
    // the reply names, so a reply cannot send our data elsewhere.
    DropDataSocket();
    data_ = new QTcpSocket(this);
    connect(data_, &QTcpSocket::readyRead, this, &TFtpClient::OnDataReadyRead);
    connect(data_, &QTcpSocket::disconnected, this, [this] { Wake(); });
    connect(data_, &QTcpSocket::errorOccurred, this, [this] { Wake(); });
    connect(data_, &QTcpSocket::connected, this, [this] { Wake(); });
    connect(data_, &QTcpSocket::bytesWritten, this, [this](qint64 written) {
        if (dataMode_ == DataMode::Upload) {
            transferred_ += written;
            emit progress(restartTaken_ + transferred_);
            WriteUploadChunk();
        }
        Wake();
    });
    data_->connectToHost(control_.peerAddress(), quint16(port));
    QPointer<QTcpSocket> socket = data_;
    if (!WaitFor([socket] {
            return !socket || socket->state() == QAbstractSocket::ConnectedState ||
                   socket->state() == QAbstractSocket::UnconnectedState;
        }) ||
        !socket || socket->state() != QAbstractSocket::ConnectedState) {
        lastError_ = QStringLiteral("Cannot open the data connection");
        DropDataConnection();
        return false;
    }
    return true;
}

// The partial file is cut to where the transfer starts: bytes past it (a write that was
// under way when the link broke) must not stay between the old part and the new.
bool TFtpClient::OpenPartial() {
    partial_.setFileName(settings_.localFileName);
    if (!partial_.open(QIODevice::ReadWrite)) {
        PartialFailed();
        return false;
    }
    const qint64 start = qBound<qint64>(0, settings_.restartOffset, partial_.size());
    settings_.restartOffset = start;
    if (!partial_.resize(start) || !partial_.seek(start)) {
        PartialFailed();
        partial_.close();
        return false;
    }
    return true;
}

void TFtpClient::PartialFailed() {
    lastError_ = QStringLiteral("Cannot write %1: %2").arg(settings_.localFileName, partial_.errorString());
}

// REST before the transfer command. A refusal is no failure: the transfer starts at byte 0.
bool TFtpClient::NegotiateRestart() {
    // A download into a file of the client's own always starts at 0.
    const qint64 offset =
        dataMode_ == DataMode::Download && !settings_.keepPartial ? 0 : settings_.restartOffset;
    if (offset <= 0)
        return true;
    const int code = Command(QStringLiteral("REST %1").arg(offset));
    if (code == 0)
        return false; // the connection failed
    if (code == 350) {
        restartTaken_ = offset;
    } else if (partial_.isOpen() && (!partial_.resize(0) || !partial_.seek(0))) {
        PartialFailed();
        return false;
    }
    if (dataMode_ == DataMode::Upload && !upload_.seek(restartTaken_)) {
        lastError_ = QStringLiteral("Cannot read ") + settings_.localFileName;
        return false;
    }
    return true;
}

// The finished file takes the target's place in one step. No sync to the disk: a download
// is a copy of what the server keeps, and syncing costs more than the transfer of a small file.
bool TFtpClient::CommitDownload() {
    if (!download_->flush())
        return false;
    const QByteArray temporary = QFile::encodeName(download_->fileName());
    const QByteArray target = QFile::encodeName(settings_.localFileName);
    if (::fchmod(download_->handle(), LocalFileMode(target)) != 0)
        return false;
    download_->close();
    if (::rename(temporary.constData(), target.constData()) != 0)
        return false;
    download_->setAutoRemove(false);
    return true;
}

void TFtpClient::OnDataReadyRead() {
    if (!data_)
        return;
    const QByteArray chunk = data_->readAll();
    if (chunk.isEmpty())
        return;
    if (dataMode_ == DataMode::Listing) {
        dataBuffer_ += chunk;
        EmitListingLines(false);
    } else if (dataMode_ == DataMode::Download && (download_ || partial_.isOpen()) && !writeFailed_) {
        QFileDevice &target = download_ ? static_cast<QFileDevice &>(*download_) : partial_;
        if (target.write(chunk) != chunk.size()) {
            // A full disk takes nothing more: the rest is not fetched, and the progress
            // shows what was kept. The system's reason now, before another call sets errno.
            writeError_ = qt_error_string(errno);
            writeFailed_ = true;
            dataCut_ = true;
            data_->abort();
            Wake();
            return;
        }
        transferred_ += chunk.size();
        emit progress(restartTaken_ + transferred_);
    }
    Wake();
}

void TFtpClient::EmitListingLines(bool flushTail) {
    // Lines go out whole: a line cut by a read boundary waits for the rest of it.
    qsizetype start = 0;
    qsizetype end;
    while ((end = dataBuffer_.indexOf('\n', start)) >= 0) {
        // This line end closes a line whose beginning was dropped, so the piece before it is no
        // entry of its own.
        if (skippingLongLine_)
            skippingLongLine_ = false;
        else if (end - start <= kMaxLineLength)
            EmitListingLine(dataBuffer_.mid(start, end - start));
        start = end + 1;
    }
    dataBuffer_.remove(0, start);
    if (dataBuffer_.size() > kMaxLineLength) {
        dataBuffer_.clear(); // no listing line is that long: drop it up to its line end
        skippingLongLine_ = true;
    }
    // At the end of the data a last line without a line end still counts, unless it is the rest of
    // a dropped one.
    if (flushTail) {
        if (!skippingLongLine_ && !dataBuffer_.isEmpty())
            EmitListingLine(dataBuffer_);
        dataBuffer_.clear();
        skippingLongLine_ = false;
    }
}

void TFtpClient::EmitListingLine(QByteArray line) {
    if (line.endsWith('\r'))
        line.chop(1);
    if (settings_.displayFileMode && !line.isEmpty())
        emit displayFile(QString::fromUtf8(line));
}

void TFtpClient::WriteUploadChunk() {
    // A cut upload sends nothing more, also when the server's "150" comes after the cut.
    if (!data_ || dataMode_ != DataMode::Upload || uploadDone_ || dataCut_)
        return;
    while (data_->bytesToWrite() < kUploadQueued) {
        const QByteArray chunk = upload_.read(kUploadChunk);
        if (chunk.isEmpty()) {
            uploadDone_ = true;
            data_->disconnectFromHost(); // end of file for the server
            return;
        }
        data_->write(chunk);
    }
}

bool TFtpClient::Transfer(const QString &commandLine, DataMode mode) {
    if (RefuseLineBreaks(commandLine))
        return false;
    dataMode_ = mode;
    dataBuffer_.clear();
    skippingLongLine_ = false;
    transferred_ = 0;
    uploadDone_ = false;
    writeFailed_ = false;
    writeError_.clear();
    dataCut_ = false;
    transferCommandSent_ = false;
    aborSent_ = false;
    preliminaryCame_ = false;
    restartTaken_ = 0;
    if (mode == DataMode::Download && settings_.keepPartial) {
        if (!OpenPartial())
            return false;
    } else if (mode == DataMode::Download) {
        const QFileInfo target(settings_.localFileName);
        download_ = std::make_unique<QTemporaryFile>(target.absolutePath() + QStringLiteral("/.") +
                                                     target.fileName() + QStringLiteral(".XXXXXX"));
        if (target.fileName().isEmpty() || !download_->open()) {
            lastError_ = QStringLiteral("Cannot write ") + settings_.localFileName;
            download_.reset();
            return false;
        }
    } else if (mode == DataMode::Upload) {
        upload_.setFileName(settings_.localFileName);
        if (!upload_.open(QIODevice::ReadOnly)) {
            lastError_ = QStringLiteral("Cannot read ") + settings_.localFileName;
            return false;
        }
    }
    // REST before PASV: a server may take any refusal for the end of the data connection
    // it offered, and REST's refusal is no reason to give up the transfer.
    if (mode != DataMode::Listing && !NegotiateRestart()) {
        DropDataConnection();
        return false;
    }
    if (!OpenPassive()) {
        DropDataConnection();
        return false;
    }
    if (!Send(commandLine)) {
        DropDataConnection();
        return false;
    }
    transferCommandSent_ = true;
    // The preliminary and final replies may come before, during or after the data (a
    // relay may hold the replies until the data is through).
    bool finished = false;
    bool failed = false;
    auto takeReplies = [&] {
        while (!replies_.isEmpty() && !finished && !failed) {
            const QStringList reply = replies_.takeFirst();
            lastResponse_ = reply.join(QLatin1Char('\n'));
            statusCode_ = CodeOf(reply.last());
            if (statusCode_ / 100 == 1) {
                if (!preliminaryCame_ && mode == DataMode::Upload && dataCut_)
                    SendAbor(); // cut before the server began: ABOR could have crossed this reply
                else if (!preliminaryCame_ && mode == DataMode::Upload)
                    WriteUploadChunk();
                preliminaryCame_ = true;
            } else if (statusCode_ / 100 == 2) {
                finished = true;
            } else {
                failed = true;
            }
        }
    };
    auto dataClosed = [this] {
        return !data_ ||
               (data_->state() == QAbstractSocket::UnconnectedState && data_->bytesAvailable() == 0);
    };
    const bool waited = WaitFor([&] {
        takeReplies();
        if (data_ && data_->bytesAvailable() > 0)
            OnDataReadyRead();
        if (aborSent_ && aborSentAt_.hasExpired(kAborAnswerWaitMs))
            ResetDataSocket();
        return failed || (finished && dataClosed()) || !Connected();
    });
    // The server answered the cut upload: its data connection ends with a reset now.
    if (mode == DataMode::Upload && dataCut_)
        ResetDataSocket();
    if (mode == DataMode::Listing)
        EmitListingLines(true);
    // The transfer's own final reply came; ABOR's follows. Taken here, it can not be
    // mistaken for the reply of the next command. A cut upload is no success either way.
    const QString transferReply = lastResponse_;
    const int transferCode = statusCode_;
    if (std::exchange(aborSent_, false) && waited && (finished || failed) && ReadReply()) {
        lastResponse_ = transferReply;
        statusCode_ = transferCode;
    }
    if (mode == DataMode::Upload && dataCut_) {
        lastError_ = QStringLiteral("The upload of %1 was stopped").arg(settings_.remoteFileName);
        failed = true;
    }
    bool ok = waited && finished && !failed && !writeFailed_ && Connected();
    if (waited && !finished && !failed && !Connected())
        Fail(QStringLiteral("The connection closed"), true);
    // The final reply may come while data is still on its way (a relay does not hold it
    // back): a download whose data link the client cut, or that has not the size the server
    // gave, is short and never replaces the file.
    const qint64 arrived = restartTaken_ + transferred_;
    if (ok && mode == DataMode::Download &&
        (dataCut_ || (settings_.expectedSize >= 0 && arrived != settings_.expectedSize))) {
        lastError_ = QStringLiteral("The download of %1 was cut short").arg(settings_.remoteFileName);
        ok = false;
    } else if (ok && mode == DataMode::Download && settings_.keepPartial) {
        if (!partial_.flush()) {
            writeError_ = partial_.errorString();
            writeFailed_ = true;
            ok = false;
        }
    } else if (ok && mode == DataMode::Download && !CommitDownload()) {
        writeError_ = qt_error_string(errno);
        writeFailed_ = true;
        ok = false;
    }
    DropDataConnection();
    // The local reason ("No space left on device") is what the user can act on.
    if (writeFailed_)
        lastError_ = QStringLiteral("Cannot write %1: %2").arg(settings_.localFileName, writeError_);
    return ok;
}

bool TFtpClient::List() {
    return Run(FtpRequest::List, [this] {
        const QString name = RemotePath(settings_.remoteFileName);
        // Without a name the server lists its current folder, so a Cwd has to come first when
        // another one is meant.
        return Transfer(name.isEmpty() ? QStringLiteral("LIST") : QStringLiteral("LIST ") + name,
                        DataMode::Listing);
    });
}

bool TFtpClient::Get() {
    return Run(FtpRequest::Get, [this] {
        // The data goes to settings_.localFileName, which keeps its old content unless the whole
        // transfer succeeds.
        return Transfer(QStringLiteral("RETR ") + RemotePath(settings_.remoteFileName), DataMode::Download);
    });
}

bool TFtpClient::Put() {
    return Run(FtpRequest::Put, [this] {
        return Transfer(QStringLiteral("STOR ") + RemotePath(settings_.remoteFileName), DataMode::Upload);
    });
}
