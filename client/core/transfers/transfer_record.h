#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One transfer as the transfer list shows it: what the queue announces each time a transfer
// is added or changes. The queue owns the transfers; a record is a copy of one's state.
struct TransferRecord {
    enum class Direction { Download, Upload };
    enum class State {
        Queued,   // waits for the transfer connection or for the transfers before it
        Running,  // bytes move
        Resuming, // the connection was lost; the transfer goes on from `done` once it is back
        Finished, // the whole file arrived (downloads: in the target folder, with the server's size)
        Failed,   // `failure` says why; retry starts it again from where it stopped
        Cancelled,
    };

    quint64 id = 0;           // unique for the program's run, never 0
    Direction direction = Direction::Download;
    QString name;             // the file's or folder's name as the user reads it
    QString remoteFolder;     // the server folder it comes from or goes to
    QString localPath;        // the local file (or folder) it goes to or comes from
    qint64 size = -1;         // bytes in all; -1 while not known (a folder being walked)
    qint64 done = 0;          // bytes moved so far, those of resumed parts included
    qint64 bytesPerSecond = 0; // recent speed; 0 while not known
    State state = State::Queued;
    QString failure;          // the reason, for Failed (and for a resume under way)
    QDateTime started;        // when bytes first moved; invalid while queued
    QDateTime ended;          // when it finished, failed or was cancelled

    bool Ended() const {
        return state == State::Finished || state == State::Failed || state == State::Cancelled;
    }
};
Q_DECLARE_METATYPE(TransferRecord)
