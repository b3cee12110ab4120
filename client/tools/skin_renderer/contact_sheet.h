#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Every piece on one page, each at 1x beside its 2x, for reviewing the set as a whole.
struct SheetEntry {
    QString name;
    QImage normal;
    QImage doubled;
};

QImage BuildContactSheet(const QList<SheetEntry> &entries);
