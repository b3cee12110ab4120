#pragma once

#include "core/session/storage_session.h"

#include <QList>
#include <QObject>
#include <QStringList>

// Records what a session announces and does, for the window to show.
class SessionRecorder : public QObject {
public:
    explicit SessionRecorder(StorageSession &session) {
        connect(&session, &StorageSession::statusText, this,
                [this](const QString &text) { statusTexts << text; });
        connect(&session, &StorageSession::pathLabel, this,
                [this](const QString &text) { pathLabel = text; });
        connect(&session, &StorageSession::mailIndicator, this,
                [this](bool shown) { mailIndicator = shown; });
        connect(&session, &StorageSession::passwordRejected, this, [this] { ++passwordFieldCleared; });
        connect(&session, &StorageSession::exitRequested, this, [this] { ++exitRequests; });
        connect(&session.Activity(), &SessionActivity::busyChanged, this,
                [this](bool on) { busyCursor = on; });
    }

    QStringList statusTexts;
    QString pathLabel;
    bool mailIndicator = false;
    int passwordFieldCleared = 0;
    int exitRequests = 0;
    bool busyCursor = false;
};
