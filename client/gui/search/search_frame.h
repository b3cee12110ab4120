#pragma once

#include "core/search/search_job.h"
#include "core/search/search_rows.h"
#include "gui/filepage/file_list_icons.h"

#include <QHash>
#include <QWidget>

struct ClientEngine;
class FileDownloads;
class FileNavigator;
class PendingOperation;
class QAction;
class QLineEdit;
class QMenu;
class QTreeWidget;
class TESimageFM;
class StorageSession;

// The search page: a toolbar with the search text and its button, and the list of the
// matches anywhere in the storage. A match is opened, played, or its folder shown in the
// file page.
class TSearchFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinFontPoints = 7;
    static constexpr int kMaxFontPoints = 13;

    TSearchFrame(ClientEngine &engine, QAction *logoutAction, QAction *newWindowAction,
                 QWidget *parent = nullptr);

    // The one-time layout from the view table.
    void InitSearchPage();

    void RunSearch(const QString &text);
    bool Searching() const { return job_.Searching(); }
    // What the last search said (its outcome), for the status line when the page shows again.
    const QString &LastStatus() const { return lastStatus_; }
    void FocusSearchText();

    // Double-click or Enter on a match; the menu's items.
    void ActOnMatch();
    void miOpenClick();
    void miStreamClick();
    void miGotoFolderClick();

    QLineEdit &SearchEdit() { return *edSearchStr_; }
    QTreeWidget &List() { return *lvSearch_; }
    QMenu &Menu() { return *popup_; }

signals:
    // The file page is wanted (a match's folder is shown there).
    void filePageWanted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildList();
    void BuildMenu();
    void CloseToolbarGap();
    void ShowRows();
    void PopupMenu(const QPoint &globalPosition);
    // The match of the selected row; nothing without a selection.
    const SearchRow *SelectedRow() const;
    void ListFolder(const QString &path);
    void OpenFile(const SearchRow &row);
    void Stream(const SearchRow &row);
    void ChangeFontSize(int step);
    QIcon IconFor(const TZpSearchResult &result);

    StorageSession &session_;
    FileNavigator &navigator_;
    FileDownloads &downloads_;
    SearchJob job_;
    FileListIcons icons_;
    QAction *logoutAction_;
    QAction *newWindowAction_;
    PendingOperation &pending_;
    QWidget *toolbar_;
    QLineEdit *edSearchStr_;
    TESimageFM *imgSearch_;
    QTreeWidget *lvSearch_;
    QMenu *popup_;
    QAction *miOpen_;
    QAction *miStream_;
    QAction *miGotoFolder_;
    QList<SearchRow> rows_;
    SearchSort sort_;
    QHash<QString, QString> iconNames_; // by lower-case suffix ("/" for folders)
    QString lastStatus_;
};
