/*
 * Configures a tree view in its constructor to behave as a flat list.
 */
#include "gui/skin/no_hscroll_list_view.h"

TNoHScrollListView::TNoHScrollListView(QWidget *parent) : QTreeView(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Each row must have the same height, because the view measures just the first.
    setUniformRowHeights(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
