#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class FileUploads;
class StorageSession;

// Files dropped on the file list from another program: uploaded into the current folder,
// or into the folder entry they were dropped on, after which the window lists the folder
// it showed before. Files that did not arrive are reported once; a drop that lost none and
// took more than ten seconds ends with a sound, so a user who turned away hears that it is
// done.
class DropUploads : public QObject {
    Q_OBJECT
public:
    static constexpr int kSoundAfterSeconds = 10;

    DropUploads(StorageSession &session, FileUploads &uploads, QObject *parent = nullptr);

    // What plays the end-of-drop sound (the desktop's notification sound by default).
    void SetAttentionSound(std::function<void()> sound) { sound_ = std::move(sound); }

    // Whether files may be dropped on the list now (the folder is writable).
    bool AcceptsDrops() const;
    // Uploads the dropped local paths; `folderEntry` names the folder entry under the drop
    // point (empty: the list itself).
    void Drop(const QStringList &localPaths, const QString &folderEntry);

private:
    void Upload(const QStringList &localPaths, const QString &folderEntry);

    StorageSession &session_;
    FileUploads &uploads_;
    std::function<void()> sound_;
};

// Seconds since midnight on the wall clock: a drop that crosses midnight counts as short.
int SecondsOfDay();
