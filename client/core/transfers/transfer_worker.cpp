/*
 * Runs one transfer step at a time on an FTP client that it keeps signed in between steps. Run
 * makes the client if needed, signs in, hands the step to the method for its kind, lets Conclude
 * fill in the outcome and reset the client's settings, then sends any held-back progress before
 * the result. The client and its settings are shared by all steps, so whatever a step changes has
 * to be undone before the next one. An idle timer, stopped during a step and restarted after it,
 * signs out.
 */
#include "core/transfers/transfer_worker.h"

#include "core/ftp/ftp_client.h"
#include "core/util/log.h"

#include <QFileInfo>
#include <utility>

namespace {

constexpr int kTimeoutSeconds = 60;
constexpr int kTooManySessions = 533;

QString Collapsed(QString path) {
    path.replace(QStringLiteral("//"), QStringLiteral("/"));
    return path;
}

} // namespace

TransferWorker::TransferWorker(int idleSignOutMs) : idleSignOutMs_(idleSignOutMs) {}

// Defined here because the header only declares TFtpClient, and the unique_ptr needs the complete
// type to delete it.
TransferWorker::~TransferWorker() = default;

void TransferWorker::SetRoute(const SignInRoute &route) {
    // Settings take a route only at sign-in, so a session on the old route has to end for the next
    // step to use the new one; an equal route keeps the session.
    if (!(route == route_))
        SignOut();
    route_ = route;
}

void TransferWorker::EnsureClient() {
    if (ftp_)
        return;
    ftp_ = std::make_unique<TFtpClient>();
    ftp_->Settings().timeoutSeconds = kTimeoutSeconds;
    connect(ftp_.get(), &TFtpClient::progress, this, &TransferWorker::Report);
    connect(ftp_.get(), &TFtpClient::command, this, [](const QString &line) {
        if (!line.startsWith(QStringLiteral("PASS ")))
            Log(QStringLiteral("Transfer connection: ") + line);
    });
    // Made together with the client on the first step, so idle_ is still null when SetRoute or
    // SignOut comes earlier.
    idle_ = new QTimer(this);
    idle_->setSingleShot(true);
    idle_->setInterval(idleSignOutMs_);
    connect(idle_, &QTimer::timeout, this, &TransferWorker::SignOut);
}

bool TransferWorker::EnsureSignedIn(TransferStepResult &result) {
    // Both are needed: the server may have dropped the connection since the last step while
    // signedIn_ still says true.
    if (ftp_->Connected() && signedIn_)
        return true;
    route_.ApplyTo(ftp_->Settings());
    // Binary type belongs to being signed in: downloads and uploads rely on it and do not set it
    // themselves.
    const bool ok = ftp_->Connect() && ftp_->TypeImage();
    // Signals on a change only, so a silent reconnect after a drop is not announced.
    if (signedIn_ != ok) {
        signedIn_ = ok;
        emit signedInChanged(ok);
    }
    if (!ok) {
        // The two flags exclude each other. A refusal with another code on a connection that still
        // stands sets neither, so it does not count as worth waiting out.
        result.signInRefused = ftp_->StatusCode() == kTooManySessions;
        // No connection at all (the relay or the server is gone) is waited out the same way.
        result.connectionLost = !result.signInRefused && (ftp_->StatusCode() == 0 || !ftp_->Connected());
        ftp_->Close();
    }
    return ok;
}

void TransferWorker::Run(const TransferStep &step) {
    EnsureClient();
    idle_->stop();
    // Cleared before the sign-in, so a cancel that arrives during the sign-in or the step is kept
    // for Conclude.
    cancelled_ = false;
    TransferStepResult result;
    const bool signedIn = EnsureSignedIn(result);
    if (signedIn) {
        switch (step.kind) {
        case TransferStep::Kind::Download:
            Download(step, result);
            break;
        case TransferStep::Kind::Upload:
            Upload(step, result);
            break;
        case TransferStep::Kind::List:
            List(step, result);
            break;
        case TransferStep::Kind::MakeDir:
            MakeDir(step, result);
            break;
        }
    }
    Conclude(result, signedIn);
    // Has to come before finished, so that the last position is not reported after the step's end.
    ReportPending();
    idle_->start();
    emit finished(result);
}

// A sign-in that failed was judged by EnsureSignedIn; a step that lost the connection
// later is worth taking up again.
void TransferWorker::Conclude(TransferStepResult &result, bool signedIn) {
    result.cancelled = cancelled_;
    result.code = ftp_->StatusCode();
    result.reply = ftp_->LastResponse();
    if (result.error.isEmpty())
        result.error = ftp_->LastError().isEmpty() ? ftp_->LastResponse() : ftp_->LastError();
    if (signedIn && !result.ok && !ftp_->Connected()) {
        // A cancel can close the connection too; that is not a loss and must not lead to another
        // try.
        result.connectionLost = !cancelled_;
        if (signedIn_) {
            signedIn_ = false;
            emit signedInChanged(false);
        }
    }
    // Back to neutral values for the next step: a download's expectedSize or keepPartial would
    // otherwise still be set during a following upload, which does not set them.
    ftp_->Settings().restartOffset = 0;
    ftp_->Settings().keepPartial = false;
    ftp_->Settings().expectedSize = -1;
    ftp_->Settings().displayFileMode = false;
}

void TransferWorker::Download(const TransferStep &step, TransferStepResult &result) {
    FtpSettings &settings = ftp_->Settings();
    settings.remoteFolder.clear();
    settings.remoteFileName = Collapsed(step.remotePath);
    if (!ftp_->Size() || ftp_->SizeResult() < 0) {
        result.error =
            QStringLiteral("The server has no file %1: %2").arg(step.remotePath, ftp_->LastResponse());
        return;
    }
    result.size = ftp_->SizeResult();
    settings.localFileName = step.localPath;
    settings.expectedSize = result.size;
    settings.keepPartial = true;
    // A part longer than the file is from an older file of that name: start again.
    settings.restartOffset = step.offset <= result.size ? step.offset : 0;
    result.ok = ftp_->Get();
    // Read back from the client instead of copied from the offset asked for, as the two may
    // differ.
    result.startedAt = ftp_->RestartTaken();
}

void TransferWorker::Upload(const TransferStep &step, TransferStepResult &result) {
    FtpSettings &settings = ftp_->Settings();
    const QString remote = Collapsed(step.remotePath);
    qint64 offset = 0;
    if (step.resumePart) {
        // "213 <bytes>": the part of this upload the server kept when it was cut; 550: none.
        const bool answered = ftp_->Quote(QStringLiteral("SITE PARTSIZE ") + remote);
        Log(QStringLiteral("Transfer connection: ") + ftp_->LastResponse());
        if (answered && ftp_->StatusCode() == 213) {
            bool ok = false;
            // Takes the last line of the reply, skips the code and its space, and reads the first
            // word: "213 5000 bytes" gives 5000. Text that is no number leaves the offset at 0, so
            // the file is sent from the start.
            const qint64 part = ftp_->LastResponse()
                                    .section(QLatin1Char('\n'), -1)
                                    .mid(4)
                                    .trimmed()
                                    .section(QLatin1Char(' '), 0, 0)
                                    .toLongLong(&ok);
            // A part longer than the file is not of this file (it changed meanwhile).
            if (ok && part > 0 && part <= QFileInfo(step.localPath).size())
                offset = part;
        }
        // Leaves ok false, from which Conclude reports a lost connection.
        if (!ftp_->Connected())
            return;
    }
    settings.remoteFolder.clear();
    settings.localFileName = step.localPath;
    settings.remoteFileName = remote;
    settings.restartOffset = offset;
    // The final reply counts as well: 226 / 100 is 2 and passes, 426 / 100 is 4 and fails.
    result.ok = ftp_->Put() && ftp_->StatusCode() / 100 == 2;
    result.startedAt = ftp_->RestartTaken();
}

void TransferWorker::List(const TransferStep &step, TransferStepResult &result) {
    FtpSettings &settings = ftp_->Settings();
    // The lambda holds a reference to this step's result, so it must be disconnected before the
    // step ends, or a later listing would write into a result that is gone.
    const auto line = connect(ftp_.get(), &TFtpClient::displayFile, this,
                              [&result](const QString &text) { result.lines << text; });
    settings.displayFileMode = true;
    settings.remoteFileName = Collapsed(step.remotePath);
    result.ok = ftp_->TypeAscii() && ftp_->List();
    disconnect(line);
    // Restores the binary type set at sign-in, since the session stays open for later steps.
    if (ftp_->Connected())
        ftp_->TypeImage();
}

void TransferWorker::MakeDir(const TransferStep &step, TransferStepResult &result) {
    FtpSettings &settings = ftp_->Settings();
    settings.remoteFileName = Collapsed(step.remotePath);
    if (ftp_->MakeDir()) {
        result.ok = true;
        return;
    }
    // Already there (a folder upload taken up again): SIZE of a folder answers above 0.
    const int code = ftp_->StatusCode();
    if (ftp_->Connected() && ftp_->Size() && ftp_->SizeResult() > 0)
        result.ok = true;
    else if (code != 0)
        result.error = ftp_->LastResponse();
}

// Each report is an event on the window's thread: one per piece received woke that thread
// about a hundred times a second while a download ran at full speed.
void TransferWorker::Report(qint64 position) {
    // With positions arriving at 0, 20, 40 and 60 ms, the first is sent, the second is held, the
    // third replaces it and the fourth is sent. Only the newest held position matters.
    if (reported_.isValid() && reported_.elapsed() < kProgressIntervalMs) {
        unreported_ = position;
        return;
    }
    reported_.start();
    unreported_ = -1;
    emit progress(position);
}

void TransferWorker::ReportPending() {
    if (unreported_ >= 0)
        emit progress(std::exchange(unreported_, -1));
    // Lets the first report of the next step go out at once instead of falling into this step's
    // interval.
    reported_.invalidate();
}

void TransferWorker::Cancel() {
    // Without a client, or with one that is ready for a command, no step is there to end, and the
    // flag stays untouched.
    if (!ftp_ || ftp_->Ready())
        return;
    cancelled_ = true;
    ftp_->Cancel();
}

void TransferWorker::SignOut() {
    if (idle_)
        idle_->stop();
    if (!ftp_)
        return;
    // QUIT needs a connection free for a command; Close follows in either case.
    if (ftp_->Connected() && ftp_->Ready())
        ftp_->Quit();
    ftp_->Close();
    if (signedIn_) {
        signedIn_ = false;
        emit signedInChanged(false);
    }
}
