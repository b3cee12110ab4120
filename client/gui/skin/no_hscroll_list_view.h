#pragma once

#include <QTreeView>

// A flat list of rows with columns (no tree lines, no expanding) whose horizontal scroll
// bar never shows: long texts are cut at the column edge.
class TNoHScrollListView : public QTreeView {
    Q_OBJECT
public:
    explicit TNoHScrollListView(QWidget *parent = nullptr);
};
