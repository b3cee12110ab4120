#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <memory>

class QEventLoop;

// The requests the client makes; `requestDone` names the one that ended.
enum class FtpRequest {
    None,
    Connect,
    Pwd,
    Cwd,
    Size,
    TypeAscii,
    TypeImage,
    List,
    Get,
    Put,
    Delete,
    MakeDir,
    RemoveDir,
    Rename,
    Quote,
    Quit,
};

enum class FtpConnectionType { Direct, FtpProxy };

struct FtpSettings {
    QString host = QStringLiteral("127.0.0.1");
    QString port = QStringLiteral("21");
    QString userName;
    QString password;
    bool passive = true; // the only data connection mode there is
    int timeoutSeconds = 15;
    bool displayFileMode = false; // listing lines go to displayFile
    QString localFileName;
    QString remoteFolder;   // operand of CWD
    QString remoteFileName; // operand of SIZE, RETR, STOR, DELE, MKD, RMD, RNFR, LIST
    // The size the server gave for the file to download; a download of another length is not
    // kept. -1: not known.
    qint64 expectedSize = -1;
    // Get and Put start at this byte (REST before RETR or STOR). A server that refuses REST
    // gets the whole file: RestartTaken() says where the last transfer really started.
    qint64 restartOffset = 0;
    // Get writes into localFileName itself, a partial file of the caller's: cut to the
    // restart point, appended to, kept when the transfer is cut (so it can be resumed) and
    // never moved anywhere. The caller decides when it is complete.
    bool keepPartial = false;
    FtpConnectionType connectionType = FtpConnectionType::Direct;
    QString proxyHost;
    int proxyPort = 21;
    int tag = 0; // free for the owner
};

// FTP client on QTcpSocket, driven synchronously: each request returns when it is done
// while a local event loop keeps timers and other events running. Requests never throw;
// failure is a false result with the reply in LastResponse/StatusCode. Data connections
// are passive. Replies and listing lines may end in CR LF or a lone LF.
//
// A request started while another one runs (from a timer inside the wait) is refused.
// An argument holding CR or LF is refused and nothing is sent: it would smuggle a second
// command onto the control connection.
//
// Replies stay matched to their commands: replies nobody asked for are dropped before each
// command, and a service greeting ("220") is taken only as the greeting. A download goes to
// a temporary file beside the local file, which replaces it only when the whole file came.
class TFtpClient : public QObject {
    Q_OBJECT
public:
    // A control line longer than this ends the connection; a listing line longer than this
    // is dropped. No reply or listing line of the storage comes near it.
    static constexpr qsizetype kMaxLineLength = 64 * 1024;

    explicit TFtpClient(QObject *parent = nullptr);
    ~TFtpClient() override;

    FtpSettings &Settings() { return settings_; }
    const FtpSettings &Settings() const { return settings_; }

    bool Connected() const; // the control connection is open
    QString LastResponse() const { return lastResponse_; }
    int StatusCode() const { return statusCode_; }
    bool Ready() const { return current_ == FtpRequest::None; }
    // How many requests have started; one refused because another was running does not count.
    quint64 RequestsStarted() const { return requestsStarted_; }
    bool Aborting() const { return aborting_; }
    qint64 SizeResult() const { return sizeResult_; }     // the number of the last SIZE reply
    QString LastError() const { return lastError_; }      // local failures (network, refusals)
    qint64 RestartTaken() const { return restartTaken_; } // where the last Get or Put started

    bool Connect(); // USER at once, then the greeting, the reply to USER, PASS
    bool Pwd();
    bool Cwd();
    bool Size();
    bool TypeAscii();
    bool TypeImage();
    bool List();
    bool Get();
    bool Put();
    bool Delete();
    bool MakeDir();
    bool RemoveDir();
    bool Rename(const QString &newName);
    bool Quote(const QString &line); // one raw command line
    bool Quit();
    // Closes the control and data connections at once and ends the running request.
    void Abort();
    // The user stopped the running request: an upload is cut (below) and the control
    // connection stays; any other request ends as Abort ends it.
    void Cancel();
    void Close();
    // Lets timers, sockets and (unless `withoutUserInput`) window messages run for `ms`
    // milliseconds, or until this client has news: a pause between tries, on the same wait a
    // request uses. False when the program is quitting.
    bool Pause(int ms, bool withoutUserInput = false);
    // The same wait until `done` holds, looked at again each time EndPause is called (the
    // caller connects what it waits for to it) and at least every second. False when the
    // program is quitting.
    bool PauseUntil(const std::function<bool()> &done);
    // Ends the pause that runs now, so that its caller looks at what it waits for.
    void EndPause();
    // Closes the data connection of the running transfer. An upload is cut with ABOR, and
    // its data connection ends with a reset once the server answered (or did not within a
    // few seconds): the server must not take the part it got for the whole file, as an
    // orderly end of the data would tell it in stream mode. The data stays open until then
    // because the server answers the end of the data on its own: that answer and ABOR
    // would cross on the relay's link, whose one cipher state wants them one after the other.
    void CloseDataConnection();

signals:
    void display(const QString &replyLine);
    void displayFile(const QString &listingLine);
    void command(const QString &commandLine);
    void progress(qint64 bytes);
    void requestDone(FtpRequest request, bool ok);
    void sessionClosed();

private:
    template <typename Body> bool Run(FtpRequest request, Body body);
    bool WaitFor(const std::function<bool()> &done);
    void Wake();

    bool Send(const QString &line);
    bool ReadReply(bool greeting = false); // the next whole reply that can answer
    int Command(const QString &line);      // send and read; the status code, 0 on failure
    bool Simple(const QString &line, int expectedClass);
    bool RefuseLineBreaks(const QString &text);
    void Fail(const QString &error, bool closeControl);

    bool ConnectControl(const QString &host, quint16 port);
    bool OpenPassive();
    enum class DataMode { Listing, Download, Upload };
    bool Transfer(const QString &commandLine, DataMode mode);
    void OnControlReadyRead();
    bool CommitDownload();
    bool OpenPartial();
    void PartialFailed(); // lastError_ from the partial file's error
    bool NegotiateRestart();
    void OnDataReadyRead();
    void EmitListingLines(bool flushTail);
    void EmitListingLine(QByteArray line);
    void WriteUploadChunk();
    void DropDataConnection(); // socket and file
    void DropDataSocket();
    void CutUpload();
    void SendAbor();
    void ResetDataSocket(); // ends the data connection with a reset, not an orderly close

    FtpSettings settings_;
    QTcpSocket control_;
    QPointer<QTcpSocket> data_;
    QByteArray controlBuffer_;
    QStringList replyLines_;     // lines of the reply being read
    QList<QStringList> replies_; // whole replies not yet taken
    QString lastResponse_;
    int statusCode_ = 0;
    qint64 sizeResult_ = -1;
    QString lastError_;
    FtpRequest current_ = FtpRequest::None;
    quint64 requestsStarted_ = 0;
    bool aborting_ = false;
    QEventLoop *loop_ = nullptr;
    quint64 activity_ = 0;

    // Transfer state.
    DataMode dataMode_ = DataMode::Listing;
    QByteArray dataBuffer_;
    bool skippingLongLine_ = false; // the rest of an over-long listing line is being dropped
    QFile upload_;
    // A download goes to a hidden file beside its target that replaces the target only when
    // the whole file arrived; dropped unfinished, it removes itself.
    std::unique_ptr<QTemporaryFile> download_;
    QFile partial_; // the caller's partial file (keepPartial)
    qint64 restartTaken_ = 0;
    qint64 transferred_ = 0;
    bool uploadDone_ = false;
    bool writeFailed_ = false;
    QString writeError_;               // the system's reason for the failed write
    bool dataCut_ = false;             // the client closed the data link of the running transfer
    bool transferCommandSent_ = false; // RETR, STOR or LIST of the running transfer went out
    bool aborSent_ = false;            // ABOR went out for the running upload; its reply is due
    QElapsedTimer aborSentAt_;
    bool preliminaryCame_ = false; // the running transfer's 1xx reply came
};
