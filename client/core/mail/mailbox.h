#pragma once

#include <QObject>
#include <QString>

class FileNavigator;
class StorageSession;

// The storage mailbox as the main window's mail and files buttons see it: the "Inbox"
// folder under the home folder, and the folder to go back to when leaving it.
class StorageMailbox : public QObject {
    Q_OBJECT
public:
    StorageMailbox(StorageSession &session, FileNavigator &navigator, QObject *parent = nullptr);

    // The home folder + "/Inbox".
    QString MailboxPath() const;
    // The folder the user was in when the mailbox was last opened; empty before.
    QString ReturnFolder() const { return returnFolder_; }
    // The current folder is the mailbox or lies below it.
    bool InMailbox() const;

    // The mail button (and the new-mail indicator over it). Nothing while a listing runs;
    // else the file page is shown, the current folder remembered, and the mailbox listed
    // when the server gives it a size above 0 (the indicator then hides). True when listed.
    bool imgMailClick();
    // The files button: nothing while a search runs; else the file page is shown and, in
    // the mailbox, the return folder listed. True when it was listed.
    bool imgFilesClick(bool searching);

private:
    void ShowFilePage();

    StorageSession &session_;
    FileNavigator &navigator_;
    QString returnFolder_;
};
