#pragma once

#include "core/files/file_menu_rules.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

struct ClientEngine;
class FileChanges;
class FileClipboard;
class ListDrag;
class FileDownloads;
class FileListWidget;
class FileNavigator;
class FileUploads;
class FolderSharing;
class PendingOperation;
class QAction;
class QKeySequence;
class QMenu;
class QWidget;
class RemoteFileOpener;
class TDropFileTarget;
class StorageSession;
class TransferRequests;

// The everyday file work of the file page, wired to the list: the context menu and its
// keys (open, download, mail, sharing, upload, new folder, company folder, refresh, cut, copy,
// paste, select all, delete, rename, sign-out), opening activated files, files dropped
// from other programs and from other windows of this program, dragging entries out, and
// thumbnails. The engine's objects do the work; this class wires the page to them.
class FilePageOperations : public QObject {
    Q_OBJECT
public:
    FilePageOperations(ClientEngine &engine, FileListWidget &list, TDropFileTarget &dropTarget,
                       QWidget *dialogParent);
    ~FilePageOperations() override;

    // Downloads, opens, pastes and partial transfers go below this folder (set once the
    // configuration is read): the engine's and the clipboard's.
    void SetCacheFolder(const QString &folder);

    // The menu's items for the current selection (also what the keys may do).
    FileMenuState MenuState() const;
    void PopupMenu(const QPoint &globalPosition);
    QMenu &Menu() { return *menu_; }

    void miOpenClick();
    void miDownloadClick();
    void miStreamClick();
    void miEnqueueClick();
    void miMailFilesToClick();
    void miSharingClick();
    void miUploadClick();
    void miNewDirectoryClick();
    void miCompanyFolderClick();
    void miRefreshClick();
    void miCutClick();
    void miCopyClick();
    void miPasteClick();
    void miSelectAllClick();
    void miDeleteClick();
    void miRenameClick();
    void miDisconnectClick();

    FileDownloads &Downloads() { return downloads_; }
    FileUploads &Uploads() { return uploads_; }
    FileChanges &Changes() { return changes_; }
    RemoteFileOpener &Opener() { return opener_; }
    FileClipboard &Clipboard() { return *clipboard_; }
    ListDrag &Drag() { return *drag_; }

signals:
    // Ctrl+E: the window signs out.
    void logoutRequested();

private:
    void BuildMenu();
    QAction *AddItem(const QString &name, const QString &captionKey, const QKeySequence &keys,
                     void (FilePageOperations::*handler)());
    void WireDrops(TDropFileTarget &dropTarget);
    Qt::DropAction DragOver(const QPoint &position);
    void DropFiles(const QStringList &paths, const QString &folderEntry);
    // The folder entry at a drop point; empty for the list itself.
    QString FolderEntryAt(const QPoint &position) const;
    MenuEntry EntryFacts(const QString &name) const;
    QStringList TargetNames() const;
    // Whether `handler` may go on now; a handler that arrives while only background work
    // runs is run again when that work ends.
    bool StartsNow(void (FilePageOperations::*handler)());
    // The stream and enqueue items: the selection goes to the player.
    void HandToPlayer(bool enqueue, void (FilePageOperations::*handler)());

    ClientEngine &engine_;
    StorageSession &session_;
    TransferRequests &transfers_;
    FileListWidget &list_;
    FileNavigator &navigator_;
    QPointer<QWidget> dialogParent_;
    FileDownloads &downloads_;
    RemoteFileOpener &opener_;
    FileUploads &uploads_;
    FileChanges &changes_;
    PendingOperation &pending_;
    FileClipboard *clipboard_;
    ListDrag *drag_;
    TDropFileTarget &dropTarget_;
    std::unique_ptr<FolderSharing> sharing_;
    QMenu *menu_ = nullptr;
    // The menu's items; each with a key also has an action of the list that carries the key.
    struct MenuItems {
        QAction *open = nullptr;
        QAction *download = nullptr;
        QAction *stream = nullptr;
        QAction *enqueue = nullptr;
        QAction *mailTo = nullptr;
        QAction *sharing = nullptr;
        QAction *upload = nullptr;
        QAction *refresh = nullptr;
        QAction *newFolder = nullptr;
        QAction *companyFolder = nullptr;
        QAction *cut = nullptr;
        QAction *copy = nullptr;
        QAction *paste = nullptr;
        QAction *selectAll = nullptr;
        QAction *del = nullptr;
        QAction *rename = nullptr;
        QAction *disconnect = nullptr;
    } items_;
    QStringList rememberedSelection_;
    bool fromMenu_ = false; // a menu item (not a key) is running
};
