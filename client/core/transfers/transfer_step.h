#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// One request of a transfer job, run on the transfer connection.
struct TransferStep {
    enum class Kind {
        Download, // SIZE, then REST + RETR into the partial file `localPath`
        Upload,   // (SITE PARTSIZE when `resumePart`), REST + STOR of `localPath`
        List,     // the lines of the folder `remotePath`
        MakeDir,  // MKD `remotePath`; a folder that is there already counts as made
    };
    Kind kind = Kind::Download;
    QString remotePath;
    QString localPath;
    qint64 offset = 0;       // Download: bytes the partial file holds and the server may skip
    bool resumePart = false; // Upload: the server may keep a part of an upload that was cut
};

// What a step did. `connectionLost` and `signInRefused` are the failures worth waiting out.
struct TransferStepResult {
    bool ok = false;
    int code = 0;  // the last reply's status code, 0 when none came
    QString reply; // the last reply
    QString error; // a local failure, or the reply when there is none
    bool connectionLost = false;
    bool signInRefused = false; // the server allows no more sessions for the account now
    bool cancelled = false;
    qint64 size = -1;     // Download: the server's size of the file
    qint64 startedAt = 0; // Download and Upload: the byte the transfer started at
    QStringList lines;    // List
};
Q_DECLARE_METATYPE(TransferStep)
Q_DECLARE_METATYPE(TransferStepResult)
