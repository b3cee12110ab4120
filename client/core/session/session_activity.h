#pragma once

#include <QObject>

// What one window's session is doing, as states the windows read at any time and draw as
// they see fit (the wait cursor, the progress bar, the controls a transfer locks). The
// session owns it and hands it out as a const reference; the engine's objects that work on
// the session set it. Every setter announces a change only when the value changed.
class SessionActivity : public QObject {
    Q_OBJECT
public:
    enum class Connection { NotConnected, Connecting, SignedIn, Reconnecting };
    // What the running activity counts: bytes of a transfer on the session (the track of the
    // bar shows from its start, the status line follows it), or steps of an operation (the
    // entries of a delete pass, of a paste).
    enum class Kind { None, Transfer, Steps };
    struct Progress {
        Kind kind = Kind::None;
        qint64 count = 0;
        qint64 total = 0;
        bool operator==(const Progress &) const = default;
    };

    explicit SessionActivity(QObject *parent = nullptr) : QObject(parent) {}

    Connection ConnectionState() const { return connection_; }
    // An operation the user waits for runs (a listing, a change, a sign-in, a search).
    bool Busy() const { return busy_; }
    // The entries of the file list are being replaced or checked (a listing, a delete pass,
    // the keep-alive's folder check).
    bool Listing() const { return listing_; }
    // Work the user did not ask for runs on the session (the keep-alive tick, the status
    // timer's quota request, a thumbnail fetch).
    bool Background() const { return background_; }
    // A transfer or a paste holds the session's file work: the file list and the pages
    // that need the session wait for it.
    bool Transferring() const { return transferring_; }
    Progress Running() const { return running_; }

    // Busy for as long as it lives (a job the user waits for).
    class BusyScope {
    public:
        explicit BusyScope(SessionActivity &activity) : activity_(activity) { activity_.SetBusy(true); }
        ~BusyScope() { activity_.SetBusy(false); }
        BusyScope(const BusyScope &) = delete;
        BusyScope &operator=(const BusyScope &) = delete;

    private:
        SessionActivity &activity_;
    };

    void SetConnection(Connection state);
    void SetBusy(bool on);
    void SetListing(bool on);
    void SetBackground(bool on);
    void SetTransferring(bool on);
    // A transfer on the session starts counting from 0.
    void StartTransfer();
    // The count of the running activity; an activity of steps when none runs.
    void SetProgress(qint64 count, qint64 total);
    void EndActivity();

signals:
    void connectionChanged(SessionActivity::Connection state);
    void busyChanged(bool on);
    void listingChanged(bool on);
    void backgroundChanged(bool on);
    void transferringChanged(bool on);
    void runningChanged(const SessionActivity::Progress &progress);

private:
    void SetRunning(const Progress &progress);

    Connection connection_ = Connection::NotConnected;
    bool busy_ = false;
    bool listing_ = false;
    bool background_ = false;
    bool transferring_ = false;
    Progress running_;
};
