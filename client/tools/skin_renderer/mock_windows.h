#pragma once

#include <QHash>
#include <QImage>
#include <QString>

// The main window and the player with its docked playlist put together from the pieces as the
// view table places them, on a neutral backdrop, to judge the set as one design; the player
// twice, at 1x and at 2x.
// pieces, doubledPieces: rendered 1x and 2x pictures by file name ("side_files.png");
// view: the view table, lower-case names.
QImage MockWindows(const QHash<QString, QImage> &pieces, const QHash<QString, QImage> &doubledPieces,
                   const QHash<QString, QString> &view);

// The view table's entries: the first line of a name counts, names in lower case.
QHash<QString, QString> ReadViewTable(const QString &path);
