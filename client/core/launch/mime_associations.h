#pragma once

#include <QString>
#include <QStringList>

// What the search for a file's program found, and where it looked.
struct ProgramLookup {
    QString mimeType;               // the file's own type
    QStringList typesTried;         // that type, then its parents, as far as the search went
    QStringList associationLists;   // the mimeapps.list files that exist, in the order read
    QStringList applicationFolders; // where desktop entries were looked for
    QString desktopId;              // empty when no usable program is registered
    QStringList command;            // the program (absolute path) and its arguments, the file among them

    bool Found() const { return !desktopId.isEmpty(); }
};

// The program registered for a local file, the XDG way: the file's MIME type (then its parents), the
// default and added applications of the mimeapps.list files minus the removed ones, then the desktop
// entries that list the type. Entries that cannot run are passed over.
ProgramLookup FindRegisteredProgram(const QString &localPath);

// The mimeapps.list files in the order they are consulted; each folder's lists for the current
// desktops ($XDG_CURRENT_DESKTOP) come before its plain one.
QStringList AssociationListPaths();

// The applications folders of the data folders, most important first.
QStringList ApplicationFolders();
