#include "gui/filepage/file_list_widget.h"

#include <algorithm>

#include "core/files/file_navigator.h"
#include "core/listing/entry_list_model.h"
#include "core/session/storage_session.h"
#include "core/util/tables.h"
#include "gui/filepage/file_list_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QStackedLayout>
#include <algorithm>

namespace {

// 96 + 16 = 112 pixels, which leaves room between neighbouring pictures.
constexpr int kThumbnailCellWidth = FileListIcons::kThumbnailSize + 16;

} // namespace

QFont FileListFontFromView() {
    QFont font(GetView(QStringLiteral("listview.font")));
    const int size = GetViewInt(QStringLiteral("listview.fontsize"));
    // A size of zero or less keeps the size the font already has, as QFont does not accept it.
    if (size > 0)
        font.setPointSize(size);
    const int style = GetViewInt(QStringLiteral("listview.fontstyle"));
    // The style is a set of bits added to what the font has: 5 = 1 + 4 gives bold and underline,
    // and 0 removes nothing.
    font.setBold(font.bold() || (style & 1));
    font.setItalic(font.italic() || (style & 2));
    font.setUnderline(font.underline() || (style & 4));
    font.setStrikeOut(font.strikeOut() || (style & 8));
    return font;
}

FileListWidget::FileListWidget(StorageSession &session, FileNavigator &navigator, const QString &skinFolder,
                               QWidget *parent)
    : QWidget(parent), session_(session), navigator_(navigator), proxy_(new FileListProxy(skinFolder, this)) {
    proxy_->setSourceModel(&session_.Model());

    reportView_ = new FileListView(this);
    reportView_->setAccessibleName(GetText(QStringLiteral("filelist.name")));
    reportView_->setModel(proxy_);
    reportView_->header()->setSortIndicator(proxy_->sortColumn(), proxy_->sortOrder());

    thumbnailView_ = new QListView(this);
    thumbnailView_->setAccessibleName(reportView_->accessibleName());
    thumbnailView_->setViewMode(QListView::IconMode);
    thumbnailView_->setMovement(QListView::Static);
    thumbnailView_->setResizeMode(QListView::Adjust);
    thumbnailView_->setUniformItemSizes(true);
    thumbnailView_->setWordWrap(false);
    thumbnailView_->setTextElideMode(Qt::ElideRight);
    thumbnailView_->setIconSize(QSize(FileListIcons::kThumbnailSize, FileListIcons::kThumbnailSize));
    thumbnailView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    thumbnailView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    thumbnailView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    thumbnailView_->setFrameShape(QFrame::NoFrame);
    thumbnailView_->setModel(proxy_);
    // Both views show one selection, so switching keeps what the user picked.
    QItemSelectionModel *own = thumbnailView_->selectionModel();
    thumbnailView_->setSelectionModel(reportView_->selectionModel());
    delete own;

    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(reportView_);
    stack_->addWidget(thumbnailView_);

    listFont_ = FileListFontFromView();
    ApplyFont();

    for (QAbstractItemView *view :
         {static_cast<QAbstractItemView *>(reportView_), static_cast<QAbstractItemView *>(thumbnailView_)}) {
        view->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, &FileListWidget::ActivateIndex);
    }
    connect(reportView_->header(), &QHeaderView::sectionClicked, this, &FileListWidget::SortByColumn);
    connect(&session_, &StorageSession::listingStarted, this, &FileListWidget::OnListingStarted);
    connect(&session_, &StorageSession::listingFinished, this, &FileListWidget::OnListingFinished);
    connect(&session_, &StorageSession::dropHighlightReset, this, [this] { proxy_->SetDropTarget({}); });
    connect(&navigator_, &FileNavigator::navigationStarted, this, [this] { SetListEnabled(false); });
    connect(&navigator_, &FileNavigator::navigationFinished, this, [this] {
        SetListEnabled(true);
        SelectEntry(navigator_.CameFrom());
        FocusList();
    });
}

// The proxy decides the resulting column and direction, so the arrow is drawn from its answer and
// not from the clicked column.
void FileListWidget::SortByColumn(int column) {
    proxy_->SortByColumn(column);
    reportView_->header()->setSortIndicator(proxy_->sortColumn(), proxy_->sortOrder());
}

int FileListWidget::SortColumn() const {
    return proxy_->sortColumn();
}

Qt::SortOrder FileListWidget::SortOrder() const {
    return proxy_->sortOrder();
}

QAbstractItemView &FileListWidget::CurrentView() {
    if (proxy_->ThumbnailView())
        return *thumbnailView_;
    return *reportView_;
}

void FileListWidget::SetThumbnailView(bool on) {
    // The view that goes out of sight must not take the keyboard with it.
    const bool hadFocus = HasFocus();
    // Must precede ApplyFont and FocusList as the mode is kept here: CurrentView reads it to
    // choose the view that gets the focus.
    proxy_->SetThumbnailView(on);
    stack_->setCurrentWidget(on ? static_cast<QWidget *>(thumbnailView_) : reportView_);
    ApplyFont();
    if (hadFocus)
        FocusList();
}

bool FileListWidget::HasFocus() const {
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void FileListWidget::ActionViewThumbnails() {
    SetThumbnailView(!ThumbnailView());
    // Thumbnails are requested at the end of a listing, so switching lists the folder again to
    // have them fetched.
    navigator_.ActionRefreshDir();
}

// Views count rows in sorted order, the session's entries in listing order: the first row on
// screen may be entry 7. The index is mapped back before the lookup, and a row beyond the entries
// gives nothing. The result is a copy.
std::optional<TFileFoundData> FileListWidget::EntryAt(const QModelIndex &index) const {
    const QModelIndex source = proxy_->mapToSource(index);
    const QList<TFileFoundData> &entries = session_.Listing().Entries();
    if (!source.isValid() || source.row() >= entries.size())
        return std::nullopt;
    return entries.at(source.row());
}

QStringList FileListWidget::NamesInOrder() const {
    QStringList names;
    for (int row = 0; row < proxy_->rowCount(); ++row)
        names << proxy_->index(row, 0).data(EntryListModel::NameRole).toString();
    return names;
}

QStringList FileListWidget::SelectedNames() const {
    const QAbstractItemView *view = proxy_->ThumbnailView() ? static_cast<QAbstractItemView *>(thumbnailView_)
                                                            : static_cast<QAbstractItemView *>(reportView_);
    QModelIndexList rows = view->selectionModel()->selectedRows();
    // Qt returns selected rows in no promised order; picking row 5 and then row 2 should still
    // give the names from top to bottom.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList names;
    for (const QModelIndex &index : std::as_const(rows))
        names << index.data(EntryListModel::NameRole).toString();
    return names;
}

void FileListWidget::ActivateIndex(const QModelIndex &index) {
    // The pointer leads to the local copy, so it stays valid during the call even if the listing
    // changes, but not after it.
    if (const std::optional<TFileFoundData> entry = EntryAt(index))
        navigator_.ActivateEntry(&*entry);
}

// Returning true keeps the key from the view; false lets the view handle it in its usual way, for
// example to move the current row.
bool FileListWidget::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress && (watched == reportView_ || watched == thumbnailView_))
        return HandleKey(static_cast<QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

bool FileListWidget::HandleKey(QKeyEvent *key) {
    // Keys of the number pad carry an extra modifier. Without removing it, Ctrl+Home typed there
    // would fail the exact comparison below.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        QAbstractItemView &view = CurrentView();
        const QModelIndex current = view.currentIndex();
        if (!current.isValid())
            return false;
        // The current row can be unselected, for example after moving with Ctrl held. Enter makes
        // it the sole selection first, so the selection agrees with what is opened.
        view.selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
        ActivateIndex(current);
        return true;
    }
    case Qt::Key_Backspace:
        navigator_.ActionParentDir();
        return true;
    case Qt::Key_F5:
        navigator_.ActionRefreshDir();
        return true;
    case Qt::Key_Home:
        // Plain Home is left to the view, which moves to the first entry.
        if (modifiers != Qt::ControlModifier)
            return false;
        navigator_.ActionHomeDir();
        return true;
    case Qt::Key_Plus:
        ChangeFontSize(+1);
        return true;
    case Qt::Key_Minus:
        ChangeFontSize(-1);
        return true;
    case Qt::Key_Escape:
        // Passed on to the view when the navigator had nothing to escape from.
        return modifiers == Qt::NoModifier && navigator_.Escape();
    default:
        return false;
    }
}

void FileListWidget::ChangeFontSize(int step) {
    const int size = listFont_.pointSize();
    // The limit applies to the size before the step: a font of exactly kMaxGrowFrom points still
    // grows once and then stops. Shrinking ends at kMinFontSize itself.
    if (step > 0 && size <= kMaxGrowFrom)
        listFont_.setPointSize(size + 1);
    else if (step < 0 && size > kMinFontSize)
        listFont_.setPointSize(size - 1);
    else
        return;
    ApplyFont();
}

// A changed font makes the report view measure its columns anew and drop widths set by hand. The
// grid has no such reaction, so its cells are computed here: a text height of 15 gives 96 + 15 +
// 12 = 123 pixels.
void FileListWidget::ApplyFont() {
    reportView_->setFont(listFont_);
    thumbnailView_->setFont(listFont_);
    const int textHeight = QFontMetrics(listFont_).height();
    thumbnailView_->setGridSize(QSize(kThumbnailCellWidth, FileListIcons::kThumbnailSize + textHeight + 12));
}

void FileListWidget::OnListingStarted() {
    // Disabled until the listing ends, so that no key or click acts on rows that are about to
    // vanish.
    SetListEnabled(false);
    proxy_->ForgetThumbnails();
    // While the lines arrive the views see nothing; the finished listing is sorted once.
    proxy_->setSourceModel(nullptr);
}

void FileListWidget::OnListingFinished() {
    // The model comes back before sorting, and sorting comes before the names are collected below,
    // so pictures are requested in the order they appear on screen.
    proxy_->setSourceModel(&session_.Model());
    proxy_->sort(proxy_->sortColumn(), proxy_->sortOrder());
    reportView_->header()->setSortIndicator(proxy_->sortColumn(), proxy_->sortOrder());
    SetListEnabled(true);
    FocusList();
    if (proxy_->ThumbnailView()) {
        QStringList pictures;
        for (const QString &name : NamesInOrder())
            if (IsThumbnailPictureName(name))
                pictures << name;
        // Sent even when the folder has no pictures; the list is empty then.
        emit thumbnailsWanted(pictures);
    }
}

void FileListWidget::SetListEnabled(bool on) {
    reportView_->setEnabled(on);
    thumbnailView_->setEnabled(on);
}

void FileListWidget::SelectEntry(const QString &name) {
    if (name.isEmpty())
        return;
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        const QModelIndex index = proxy_->index(row, 0);
        if (index.data(EntryListModel::NameRole).toString() != name)
            continue;
        CurrentView().selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
        CurrentView().scrollTo(index);
        return;
    }
}

void FileListWidget::SelectEntries(const QStringList &names) {
    QAbstractItemView &view = CurrentView();
    QItemSelection rows;
    QModelIndex first;
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        const QModelIndex index = proxy_->index(row, 0);
        if (!names.contains(index.data(EntryListModel::NameRole).toString()))
            continue;
        rows.select(index, index);
        if (!first.isValid())
            first = index;
    }
    if (!first.isValid())
        return;
    view.selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    view.selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.scrollTo(first);
}

// Takes the keyboard only in a visible window, but sets a current row regardless. NoUpdate makes
// the first row current without selecting it, so arrow keys have a starting point while no entry
// counts as picked. An empty list is left without a current row.
void FileListWidget::FocusList() {
    QAbstractItemView &view = CurrentView();
    if (window()->isVisible())
        view.setFocus();
    if (!view.currentIndex().isValid() && proxy_->rowCount() > 0)
        view.selectionModel()->setCurrentIndex(proxy_->index(0, 0), QItemSelectionModel::NoUpdate);
}
