/*
 * Searches the storage for the toolbar's text and lists the matches to be opened, played or
 * located. RunSearch() has job_ do the search, keeps the matches in rows_ and calls ShowRows(),
 * which sorts rows_ and builds one list item per match. An item carries its row's index, and
 * SelectedRow() follows that index back for the menu, the shortcut keys and Enter. Folders and
 * opened files go to the navigator after filePageWanted(), mp3 files to its player.
 * InitSearchPage() has to run once after construction, as it gives the menu items and column
 * headers their texts.
 */
#include "gui/search/search_frame.h"

#include "core/files/client_engine.h"
#include "core/files/pending_operation.h"
#include "core/listing/entry_list_model.h"
#include "core/player/player_link.h"
#include "core/session/storage_session.h"
#include "core/util/tables.h"
#include "gui/skin/image_button.h"
#include "gui/skin/view_appliers.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRowRole = Qt::UserRole + 1; // the row's index in rows_

// The case of the ending does not matter, so "Song.MP3" matches, while a folder named "Live.mp3"
// does not.
bool IsMp3Match(const SearchRow &row) {
    return !row.result.isDirectory && row.result.filename.toLower().endsWith(QLatin1String(".mp3"));
}

} // namespace

TSearchFrame::TSearchFrame(ClientEngine &engine, QAction *logoutAction, QAction *newWindowAction,
                           QWidget *parent)
    : QWidget(parent), session_(engine.session), navigator_(engine.navigator), downloads_(engine.downloads),
      job_(engine.session, downloads_), icons_(ProgramFolder() + QStringLiteral("data/z2/skin")),
      logoutAction_(logoutAction), newWindowAction_(newWindowAction), pending_(engine.pendingSearch) {
    setObjectName(QStringLiteral("SearchFrame"));
    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(QStringLiteral("pnlSearchToolbar"));
    edSearchStr_ = new QLineEdit(toolbar_);
    edSearchStr_->setObjectName(QStringLiteral("edSearchStr"));
    imgSearch_ = new TESimageFM(toolbar_);
    imgSearch_->setObjectName(QStringLiteral("imgSearchStart")); // "imgSearch" is the side button
    BuildList();
    BuildMenu();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(lvSearch_, 1);

    connect(imgSearch_, &TESimageFM::clicked, this, [this] { RunSearch(edSearchStr_->text()); });
    connect(edSearchStr_, &QLineEdit::returnPressed, this, [this] { RunSearch(edSearchStr_->text()); });
    connect(&job_, &SearchJob::statusText, &session_, &StorageSession::ShowStatusText);
    // Kept as well as shown, for LastStatus(). Signing out empties it, so that the next session
    // does not begin with the previous one's result.
    connect(&job_, &SearchJob::statusText, this, [this](const QString &text) { lastStatus_ = text; });
    connect(&session_, &StorageSession::signedOut, this, [this] { lastStatus_.clear(); });
}

void TSearchFrame::BuildList() {
    lvSearch_ = new QTreeWidget(this);
    lvSearch_->setObjectName(QStringLiteral("lvSearch"));
    lvSearch_->setAccessibleName(GetText(QStringLiteral("searchlist.name")));
    lvSearch_->setRootIsDecorated(false);
    lvSearch_->setItemsExpandable(false);
    lvSearch_->setUniformRowHeights(true);
    lvSearch_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvSearch_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvSearch_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvSearch_->setFrameShape(QFrame::NoFrame);
    lvSearch_->setColumnCount(4);
    // The widget's own sorting stays off, as it would compare the cells' texts. A header click
    // sorts rows_ instead, and for that the sections must be made clickable, which a tree's header
    // is not by default.
    lvSearch_->header()->setSectionsClickable(true);
    lvSearch_->header()->setSortIndicatorShown(true);
    lvSearch_->setContextMenuPolicy(Qt::CustomContextMenu);
    lvSearch_->installEventFilter(this);
    connect(lvSearch_, &QTreeWidget::itemActivated, this, [this] { ActOnMatch(); });
    connect(lvSearch_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        sort_.HeaderClicked(column);
        ShowRows();
    });
    // A scroll area reports this position in its viewport's coordinates, so the viewport does the
    // mapping; the list's own would be off by the header's height.
    connect(lvSearch_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &position) { PopupMenu(lvSearch_->viewport()->mapToGlobal(position)); });
}

void TSearchFrame::BuildMenu() {
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("popup"));
    const auto item = [this](const char *name, const QKeySequence &keys, void (TSearchFrame::*handler)()) {
        auto *action = popup_->addAction(QString());
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        // Limits the keys to the time when the list has the focus, so that Ctrl+S and Ctrl+G stay
        // free for the rest of the window.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, handler);
        lvSearch_->addAction(action); // the keys work on the list whatever the menu shows
        return action;
    };
    miOpen_ = item("miOpen", {}, &TSearchFrame::miOpenClick);
    miStream_ = item("miStream", QKeySequence(Qt::CTRL | Qt::Key_S), &TSearchFrame::miStreamClick);
    miGotoFolder_ =
        item("miGotoFolder", QKeySequence(Qt::CTRL | Qt::Key_G), &TSearchFrame::miGotoFolderClick);
}

void TSearchFrame::InitSearchPage() {
    sort_ = {};
    BuildToolbar(toolbar_, logoutAction_, newWindowAction_);
    toolbar_->setFixedHeight(toolbar_->height());
    StyleEdit(edSearchStr_, QStringLiteral("searchedit"));
    edSearchStr_->setFrame(false);
    imgSearch_->SetAutosize(true);
    LoadButton(imgSearch_, QStringLiteral("searchbutton"));
    // Moves the controls from the x they have now, so it has to follow the steps that place them,
    // and a second call would move them again.
    CloseToolbarGap();
    imgSearch_->setToolTip(GetText(QStringLiteral("search")));
    imgSearch_->raise();
    edSearchStr_->raise();
    StyleListView(lvSearch_);
    lvSearch_->setHeaderLabels(
        {GetText(QStringLiteral("searchheader.name")), GetText(QStringLiteral("searchheader.folder")),
         GetText(QStringLiteral("searchheader.date")), GetText(QStringLiteral("searchheader.size"))});
    QHeaderView *header = lvSearch_->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(kSearchColumnName, QHeaderView::Stretch);
    // At least the widths the skin names, and room for a whole date and size in the list's font.
    const QFontMetrics metrics(lvSearch_->font());
    // With an average character of 6 pixels the padding is 2 * 6 + 8 = 20. A sample date 130
    // pixels wide then makes a column of 150; one of 70 gives 90, and the minimum of 100 holds.
    const int padding = 2 * metrics.averageCharWidth() + 8;
    header->resizeSection(kSearchColumnFolder, 160);
    header->resizeSection(
        kSearchColumnDate,
        qMax(100, metrics.horizontalAdvance(QStringLiteral("30 Sep 2026 20:29:59")) + padding));
    header->resizeSection(kSearchColumnSize,
                          qMax(65, metrics.horizontalAdvance(QStringLiteral("999.99 KB")) + padding));
    miOpen_->setText(GetText(QStringLiteral("search.popup.open")));
    miStream_->setText(GetText(QStringLiteral("search.popup.stream")));
    miGotoFolder_->setText(GetText(QStringLiteral("search.popup.gotofolder")));
}

// The view table places the page's buttons where they stand on the file page, after its
// navigation buttons, which this page has not: the row moves left to where those begin.
void TSearchFrame::CloseToolbarGap() {
    const QList<QWidget *> row{toolbar_->findChild<QWidget *>(QStringLiteral("logoutbutton")),
                               toolbar_->findChild<QWidget *>(QStringLiteral("newwindowbutton")),
                               edSearchStr_, imgSearch_};
    // With the logout button at 210 in the table and the home button at 10, the shift is 200, and
    // a control at x 250 ends at 50. Zero or less means there is no gap to close.
    const int shift =
        GetViewInt(QStringLiteral("logoutbutton.left")) - GetViewInt(QStringLiteral("homedir.left"));
    if (shift <= 0)
        return;
    for (QWidget *control : row)
        if (control)
            control->move(control->x() - shift, control->y());
}

void TSearchFrame::FocusSearchText() {
    edSearchStr_->setFocus();
    edSearchStr_->selectAll();
}

// ---- searching ---------------------------------------------------------------------------

void TSearchFrame::RunSearch(const QString &text) {
    // Asked for while only background work runs (Enter, the button), the search waits for
    // that work's end instead of being lost.
    if (job_.Searching() || !pending_.StartsNow([this, text] { RunSearch(text); }))
        return;
    // List and rows are emptied together before the search, so that while it runs no item is left
    // whose index points into rows that are gone.
    lvSearch_->clear();
    rows_.clear();
    const SearchOutcome outcome = job_.RunSearch(text);
    rows_ = outcome.listed.rows;
    ShowRows();
    // Making the first match current also selects it, so Enter acts on it at once. Without a match
    // the focus stays where it was.
    if (!rows_.isEmpty()) {
        lvSearch_->setFocus();
        lvSearch_->setCurrentItem(lvSearch_->topLevelItem(0));
    }
}

// Sorts rows_ itself, which makes the indexes in the old items wrong, so the items are all built
// anew. A match that moves from index 0 to 5 gets a new item holding 5. Code that reorders or
// replaces rows_ has to come through here; the selection is lost on the way.
void TSearchFrame::ShowRows() {
    SortSearchRows(rows_, sort_);
    lvSearch_->header()->setSortIndicator(sort_.column,
                                          sort_.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    lvSearch_->setUpdatesEnabled(false);
    lvSearch_->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(rows_.size());
    for (int i = 0; i < rows_.size(); ++i) {
        const SearchRow &row = rows_[i];
        // The texts stand in the order of the header labels set in InitSearchPage(). The item has
        // no owner until addTopLevelItems() gives it to the list, whose clear() deletes it.
        auto *item = new QTreeWidgetItem({row.caption, row.folder, row.date, row.size});
        item->setIcon(kSearchColumnName, IconFor(row.result));
        item->setTextAlignment(kSearchColumnSize, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(kSearchColumnName, kRowRole, i);
        items.append(item);
    }
    lvSearch_->addTopLevelItems(items);
    lvSearch_->setUpdatesEnabled(true);
}

// The type database is asked once per kind of name: thousands of matches share a few kinds.
QIcon TSearchFrame::IconFor(const TZpSearchResult &result) {
    // "Report.PDF" is kept under "pdf" and "a.tar.gz" under "gz"; names without a suffix share one
    // entry. A suffix cannot contain a slash, so the folders' key never meets a file's.
    const QString kind =
        result.isDirectory ? QStringLiteral("/") : QFileInfo(result.filename).suffix().toLower();
    auto known = iconNames_.constFind(kind);
    if (known == iconNames_.constEnd())
        known = iconNames_.insert(kind, EntryListModel::IconNameFor(result.filename, result.isDirectory));
    return icons_.Icon(*known);
}

// ---- acting on a match ---------------------------------------------------------------------

const SearchRow *TSearchFrame::SelectedRow() const {
    const QList<QTreeWidgetItem *> selected = lvSearch_->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const int index = selected.first()->data(kSearchColumnName, kRowRole).toInt();
    // The pointer leads into rows_ and holds only until the next sort or search, so callers use it
    // at once and do not store it.
    return index >= 0 && index < rows_.size() ? &rows_[index] : nullptr;
}

void TSearchFrame::ActOnMatch() {
    const SearchRow *row = SelectedRow();
    if (!row || job_.Searching())
        return;
    // This is where double-click and the Open item differ: "Song.mp3" is played here, but
    // miOpenClick() opens it like any other file.
    if (IsMp3Match(*row))
        Stream(*row);
    else if (row->result.isDirectory)
        ListFolder(row->result.path);
    else
        OpenFile(*row);
}

void TSearchFrame::miOpenClick() {
    const SearchRow *row = SelectedRow();
    if (!row)
        return;
    if (row->result.isDirectory)
        ListFolder(row->result.path);
    else
        OpenFile(*row);
}

void TSearchFrame::miStreamClick() {
    // The shortcut does not depend on the kind of match, so the kind is tested here and anything
    // but an mp3 file is ignored.
    if (const SearchRow *row = SelectedRow(); row && IsMp3Match(*row))
        Stream(*row);
}

void TSearchFrame::miGotoFolderClick() {
    if (const SearchRow *row = SelectedRow())
        ListFolder(row->result.path);
}

void TSearchFrame::ListFolder(const QString &path) {
    // The file page is asked for first, so that the navigator's listing comes after the request to
    // show it.
    emit filePageWanted();
    navigator_.ActivateEntry(nullptr, session_.HomeFolder() + path);
}

void TSearchFrame::OpenFile(const SearchRow &row) {
    // Signing out does not empty the list, so a match can still be activated without a session.
    // The test comes before the signal, which leaves the user on this page.
    if (!session_.IsSignedIn())
        return;
    emit filePageWanted();
    navigator_.OpenFileInFolder(row.result.filename, session_.HomeFolder() + row.result.path);
}

void TSearchFrame::Stream(const SearchRow &row) {
    // Playing does not ask for the file page, so the list stays in view. Without a player nothing
    // happens.
    if (PlayerLink *player = navigator_.Player())
        player->PlayRemoteFile(row.result.filename,
                               session_.HomeFolder() + QLatin1Char('/') + row.result.path);
}

// ---- the menu and keys -------------------------------------------------------------------

void TSearchFrame::PopupMenu(const QPoint &globalPosition) {
    const SearchRow *row = SelectedRow();
    miOpen_->setEnabled(row);
    // Open is offered for files only. For a folder the default item is miGotoFolder_, which does
    // the same as miOpenClick() would.
    miOpen_->setVisible(row && !row->result.isDirectory);
    miStream_->setEnabled(false);
    miStream_->setVisible(false);
    miGotoFolder_->setEnabled(row);
    miGotoFolder_->setVisible(row);
    popup_->setDefaultAction(row && row->result.isDirectory ? miGotoFolder_ : miOpen_);
    popup_->popup(globalPosition);
}

void TSearchFrame::ChangeFontSize(int step) {
    QFont font = lvSearch_->font();
    const qreal points = font.pointSizeF();
    // The limits are tested before the step: from 12 points a step up gives 13 and the next one
    // does nothing, and from 8 a step down gives 7, where it ends.
    if ((step > 0 && points <= kMaxFontPoints - 1) || (step < 0 && points > kMinFontPoints)) {
        font.setPointSizeF(points + step);
        lvSearch_->setFont(font);
    }
}

bool TSearchFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched != lvSearch_ || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Returning true keeps the two keys from the list, which would otherwise take them as typed
    // text to look for among the names.
    if (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus) {
        ChangeFontSize(key->key() == Qt::Key_Plus ? 1 : -1);
        return true;
    }
    return false;
}
