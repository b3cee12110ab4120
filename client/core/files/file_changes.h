#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <optional>

class StorageSession;
struct RequestResult;

// Changes to the remote folder tree on the user's behalf: deleting the selected entries
// (files first, then folders), renaming one entry and making a folder in the current
// folder; and the two single requests other operations make without asking anybody.
//
// Entry names come from the current listing and are put after the listed folder. A name
// that would reach outside that folder ("..", a "/" inside, a line break) is left alone.
class FileChanges : public QObject {
    Q_OBJECT
public:
    // The new folder is listed this long after the server made it.
    static constexpr int kNewFolderListingDelayMs = 2000;
    // A rename asked for inside another operation, and the new folder's listing due while
    // one runs, wait at most this long for it to end.
    static constexpr int kBusyWaitMs = 60000;

    explicit FileChanges(StorageSession &session, QObject *parent = nullptr);

    // Deletes the named entries of the current listing after asking the user.
    void DeleteEntries(const QStringList &names);
    // Asks for a new name for the named entry of the current listing and renames it; asked
    // for while another operation runs, once the session became idle after it.
    void RenameSelected(const QString &name);
    // Asks for a name and makes that folder in the current folder; the listing follows
    // after a pause while the user interface keeps running.
    void MakeNewDirectory();

    // One remote file, no question. True when the server deleted it.
    bool DeleteRemoteFile(const QString &path);
    // Renames or moves an entry on the server, no question. True when the server did it.
    bool RenameEntry(const QString &fromPath, const QString &toPath);

    // True for a name that stays inside the folder it is listed in.
    static bool IsPlainEntryName(const QString &name);

    // The name the user gave the last new folder.
    QString NewFolderName() const { return newFolderName_; }

signals:
    // The current folder was listed again after a new folder was made.
    void newFolderListed();

private:
    QStringList DeleteList(const QString &folder, const QStringList &names) const;
    void RunDeletePass(const QStringList &items, bool folders, bool allConfirmed);
    void DeleteStep(const QString &item, bool folder, bool allConfirmed);
    QString SharedFolderPath() const;
    // Whether the session lets an operation start now.
    bool MayStart() const;
    // The rename kept while another operation ran, on the session's becameIdle.
    void RenameWhenIdle();
    void RenameNow(const QString &name);
    // Shows that the server refused a rename or a new folder, with its reply, and logs it.
    void ReportRefusal(const QString &key, const QString &shownName, const RequestResult &refused);
    void ListNewFolder();

    StorageSession &session_;
    QTimer newFolderListing_;
    std::optional<QString> waitingRename_;
    QTimer renameGiveUp_;
    bool newFolderListingDue_ = false; // waits for the session's becameIdle
    QTimer newFolderGiveUp_;
    QString newFolderName_;
    qsizetype remaining_ = 0;
    qsizetype processed_ = 0;
    qsizetype total_ = 0;
};
