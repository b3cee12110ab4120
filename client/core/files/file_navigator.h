#pragma once

#include "core/listing/file_found_data.h"

#include <QObject>
#include <QString>
#include <functional>

class CutMarks;
class FileOpener;
class PendingOperation;
class PlayerLink;
class StorageSession;

// Moving between remote folders and activating entries of the file list: enter a folder,
// go up, go home, list again, walk to a given path, and hand files to the player or to
// their program. Only one move runs at a time; the list is disabled around it.
class FileNavigator : public QObject {
    Q_OBJECT
public:
    explicit FileNavigator(StorageSession &session, QObject *parent = nullptr);

    // Either may be null: the file is then not played or opened.
    void SetPlayerLink(PlayerLink *player) { player_ = player; }
    PlayerLink *Player() const { return player_; }
    void SetFileOpener(FileOpener *opener) { opener_ = opener; }
    // The cut marks that Esc takes back; without them Esc only clears the list's cut look.
    void SetCutMarks(CutMarks *marks) { cutMarks_ = marks; }
    // What Esc stops before anything else: the fetch of a drag out that the program taking
    // the drop waits for (true when one was stopped).
    void SetDragOutCancel(std::function<bool()> cancel) { dragOutCancel_ = std::move(cancel); }

    // A folder entry is entered (".." goes up); a file is played (".mp3" in any letter
    // case) or opened. A non-empty `path` is entered instead of the entry. Nothing happens
    // while an operation or a listing runs.
    void ActivateEntry(const TFileFoundData *entry, const QString &path = {});
    // After a step up: the entry of the folder that was left, for the list to land on;
    // empty after any other move.
    QString CameFrom() const { return cameFrom_; }
    void ActionRefreshDir();
    void ActionParentDir();
    void ActionHomeDir();
    // Walks from the home folder through the folders of `path` (below the home folder or a
    // full path), skipping any it cannot enter; true when it entered them all. Quiet: no
    // page switch and no listing.
    bool GoToFolder(const QString &path, bool quiet);
    // Opens a file of another folder: goes there, lists it, then opens the file. A folder
    // that cannot be reached opens nothing ("downloadfailed").
    void OpenFileInFolder(const QString &name, const QString &folder);
    // Esc of the main window: stops a drag out's fetch or cancels the running operation, or
    // else clears the cut marks
    // of the file page and lists again. True when the key was used.
    bool Escape();

    bool Navigating() const { return navigating_; }

signals:
    // Around a folder change: the list is disabled and shows the busy cursor meanwhile.
    void navigationStarted();
    void navigationFinished();

private:
    void ActivateFile(const TFileFoundData &entry);
    void EnterFolder(const QString &target);
    QString RemoteFolder() const;

    StorageSession &session_;
    PlayerLink *player_ = nullptr;
    FileOpener *opener_ = nullptr;
    CutMarks *cutMarks_ = nullptr;
    std::function<bool()> dragOutCancel_;
    PendingOperation *pending_;
    bool navigating_ = false;
    QString cameFrom_;
};
