#pragma once

#include "core/listing/file_found_data.h"
#include "gui/filepage/file_list_proxy.h"

#include <QWidget>
#include <optional>

class FileListView;
class QAbstractItemView;
class FileNavigator;
class QListView;
class QStackedLayout;
class StorageSession;

// The file list of the file page: the report view (or the thumbnail view) over the
// session's entries, sorted by the clicked header, with the list's keys and activation.
// It follows the session's listings: hidden from the model while one runs, then sorted,
// enabled and focused.
class FileListWidget : public QWidget {
    Q_OBJECT
public:
    // "+" grows the font while it is at most kMaxGrowFrom points, "-" shrinks it while it
    // is above kMinFontSize.
    static constexpr int kMaxGrowFrom = 12;
    static constexpr int kMinFontSize = 7;

    FileListWidget(StorageSession &session, FileNavigator &navigator, const QString &skinFolder,
                   QWidget *parent = nullptr);

    // A header click: the sort column again reverses the order, another column keeps it.
    void SortByColumn(int column);
    int SortColumn() const;
    Qt::SortOrder SortOrder() const;

    void SetThumbnailView(bool on);
    bool ThumbnailView() const { return proxy_->ThumbnailView(); }
    // Switches the view and lists again.
    void ActionViewThumbnails();

    void ActivateIndex(const QModelIndex &index);
    void SetDropTarget(const QString &name) { proxy_->SetDropTarget(name); }

    // The entry of a row of the shown list (sorted order), when there is one.
    std::optional<TFileFoundData> EntryAt(const QModelIndex &index) const;
    // The server names in list order.
    QStringList NamesInOrder() const;
    QStringList SelectedNames() const;

    FileListView &ReportView() { return *reportView_; }
    QListView &ThumbnailListView() { return *thumbnailView_; }
    QAbstractItemView &CurrentView();
    FileListProxy &Proxy() { return *proxy_; }
    int FontPointSize() const { return listFont_.pointSize(); }

    // The keyboard goes to the shown view, on its current entry (the first when none).
    void FocusList();
    bool HasFocus() const;
    // Makes the named entry the current and only selected one, when the list has it.
    void SelectEntry(const QString &name);
    // Selects the named entries the list has, the first of them current; the others go.
    void SelectEntries(const QStringList &names);

signals:
    // In thumbnail view after a listing: the picture files to fetch thumbnails for.
    void thumbnailsWanted(const QStringList &names);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool HandleKey(QKeyEvent *key);
    void ChangeFontSize(int step);
    void ApplyFont();
    void OnListingStarted();
    void OnListingFinished();
    void SetListEnabled(bool on);

    StorageSession &session_;
    FileNavigator &navigator_;
    FileListProxy *proxy_; // a child created before the views, so any teardown order is safe
    QStackedLayout *stack_ = nullptr;
    FileListView *reportView_ = nullptr;
    QListView *thumbnailView_ = nullptr;
    QFont listFont_;
};

// The list font of the view table ("listview.font", "listview.fontsize",
// "listview.fontstyle": 1 bold, 2 italic, 4 underline, 8 strike-out).
QFont FileListFontFromView();
