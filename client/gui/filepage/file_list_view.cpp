#include "gui/filepage/file_list_view.h"

#include "core/listing/entry_list_model.h"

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
}

void FileListView::setModel(QAbstractItemModel *model) {
    QTreeView::setModel(model);
    SizeColumns();
}

void FileListView::SizeColumns() {
    QHeaderView *columns = header();
    if (columns->count() < EntryListModel::ColumnCount)
        return;
    columns->setSectionResizeMode(EntryListModel::NameColumn, QHeaderView::Stretch);
    columns->setSectionResizeMode(EntryListModel::DateColumn, QHeaderView::Fixed);
    columns->setSectionResizeMode(EntryListModel::SizeColumn, QHeaderView::Fixed);
    columns->resizeSection(EntryListModel::DateColumn, DateWidth());
    columns->resizeSection(EntryListModel::SizeColumn, kSizeWidth);
}

int FileListView::DateWidth() const {
    // At least the fixed width, and as wide as a date and time of the list's font.
    static const QString widest = QStringLiteral("28 Mmm 2026 28:58:58");
    return qMax(kDateWidth, fontMetrics().horizontalAdvance(widest) + 2 * kDatePadding);
}

void FileListView::changeEvent(QEvent *event) {
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        SizeColumns();
}
