#pragma once

#include <QWidget>

struct ClientEngine;
class FileListWidget;
class FilePageOperations;
class QAction;
class TDropFileTarget;

// The file page: its toolbar (sign-out, new window, home, parent folder, list again), the
// file list, and the everyday file work over it (menu, keys, drops from other programs,
// thumbnails). Sign-out and a new window are the window's business: the page asks for them.
class FilePage : public QWidget {
    Q_OBJECT
public:
    // Dialogs of the file work (sharing, file choice) open over `dialogParent`.
    FilePage(ClientEngine &engine, QWidget *dialogParent, QWidget *parent = nullptr);
    ~FilePage() override;

    // The one-time layout from the view table.
    void ImplementUISettings();
    // Downloads, opens and thumbnails go below the cache folder.
    void SetCacheFolder(const QString &folder);
    // The list and the toolbar, locked while a transfer runs.
    void SetControlsEnabled(bool on);

    FileListWidget &List() { return *list_; }
    FilePageOperations &Operations() { return *operations_; }
    TDropFileTarget &DropTarget() { return *dropTarget_; }

signals:
    void logoutRequested();
    void newWindowRequested();

private:
    QAction *NewAction(const QString &name);

    QWidget *toolbar_;
    FileListWidget *list_;
    bool listHadFocus_ = false;
    TDropFileTarget *dropTarget_;
    FilePageOperations *operations_;
    QAction *actionLogout_;
    QAction *actionNewWindow_;
    QAction *actionHomeDir_;
    QAction *actionParentDir_;
    QAction *actionRefreshDir_;
};
