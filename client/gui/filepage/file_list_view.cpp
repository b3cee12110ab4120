/*
 * Shows the entries as a flat table whose name column stretches over the space the date and size
 * columns leave. Those two take a width measured from the font until the user drags them; the
 * dragged width is then remembered and put back whenever the header's sections are rebuilt.
 */
#include "gui/filepage/file_list_view.h"

#include "core/listing/entry_list_model.h"
#include "core/listing/size_text.h"

#include <QEvent>
#include <QHeaderView>

FileListView::FileListView(QWidget *parent) : QTreeView(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setFrameShape(QFrame::NoFrame);
    setSortingEnabled(false); // header clicks follow our own rule (see FileListWidget)
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(kMinNameWidth);
    // A model reset (each listing) makes the header's sections anew.
    connect(header(), &QHeaderView::sectionCountChanged, this, &FileListView::SizeColumns);
    // Tells the user's drags from this class's own resizing by the sizing_ flag. Changes of the
    // name column are not kept, since it stretches.
    connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (sizing_)
            return;
        if (column == EntryListModel::DateColumn)
            handDateWidth_ = width;
        else if (column == EntryListModel::SizeColumn)
            handSizeWidth_ = width;
    });
}

void FileListView::setModel(QAbstractItemModel *model) {
    QTreeView::setModel(model);
    SizeColumns();
}

// Can run at moments when the header has too few sections, such as before a model is set. It
// returns then, because setting the mode of a section that does not exist is an error in Qt;
// sectionCountChanged calls it again later.
void FileListView::SizeColumns() {
    QHeaderView *columns = header();
    if (columns->count() < EntryListModel::ColumnCount)
        return;
    // Raised before the modes change, not just around the resizing, because stretching the name
    // column already sends sectionResized. Otherwise a computed width would be stored as one set
    // by hand.
    sizing_ = true;
    columns->setSectionResizeMode(EntryListModel::NameColumn, QHeaderView::Stretch);
    columns->setSectionResizeMode(EntryListModel::DateColumn, QHeaderView::Interactive);
    columns->setSectionResizeMode(EntryListModel::SizeColumn, QHeaderView::Interactive);
    columns->resizeSection(EntryListModel::DateColumn, handDateWidth_ > 0 ? handDateWidth_ : DateWidth());
    columns->resizeSection(EntryListModel::SizeColumn, handSizeWidth_ > 0 ? handSizeWidth_ : SizeWidth());
    sizing_ = false;
}

int FileListView::DateWidth() const {
    // At least the fixed width, and as wide as a date and time of the list's font.
    static const QString widest = QStringLiteral("28 Mmm 2026 28:58:58");
    // With a text of 130 pixels the column gets 130 + 2 * 12 = 154; with 70 the sum is 94 and the
    // fixed 100 wins.
    return qMax(kDateWidth, fontMetrics().horizontalAdvance(widest) + 2 * kDatePadding);
}

int FileListView::SizeWidth() const {
    // The sample is just under 1000 GB, passed through the same formatting function as a real
    // size, so its text has a realistic length.
    static const QString widest = FormatSize(qint64(999.99 * 1024 * 1024 * 1024));
    return qMax(kSizeWidth, fontMetrics().horizontalAdvance(widest) + 2 * kDatePadding);
}

void FileListView::changeEvent(QEvent *event) {
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        handDateWidth_ = handSizeWidth_ = 0; // widths for the old font no longer fit
        SizeColumns();
    }
}
