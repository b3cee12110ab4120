/*
 * Finds which installed application should open a file and builds its command.
 * FindRegisteredProgram gets the file's MIME type, reads the association lists and indexes the
 * desktop entries once, then walks from the type to its ancestors. For each type CandidateIds
 * merges both sources into one ranked list of ids, and the first id whose entry yields a command
 * wins. Folder order carries the priority: the user's folders come before the system's.
 */
#include "core/launch/mime_associations.h"

#include "core/launch/desktop_entry.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>

namespace {

// An empty variable counts as unset and gets the fallback; empty parts, as in "/a::/b", are
// dropped.
QStringList FoldersFromEnvironment(const char *name, const QString &fallback) {
    const QString value = qEnvironmentVariable(name);
    return (value.isEmpty() ? fallback : value).split(u':', Qt::SkipEmptyParts);
}

QStringList ConfigFolders() {
    return FoldersFromEnvironment("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config")) +
           FoldersFromEnvironment("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
}

QStringList DataFolders() {
    return FoldersFromEnvironment("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share")) +
           FoldersFromEnvironment("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
}

struct AssociationList {
    bool desktopSpecific = false; // such a list may only name default applications
    KeyFileGroups groups;

    QStringList Ids(const QString &group, const QStringList &typeNames) const {
        QStringList ids;
        if (desktopSpecific && group != QLatin1String("Default Applications"))
            return ids;
        const QHash<QString, QString> values = groups.value(group);
        for (const QString &typeName : typeNames)
            ids << SplitListValue(values.value(typeName));
        return ids;
    }
};

QList<AssociationList> ReadAssociationLists(QStringList &pathsRead) {
    QList<AssociationList> lists;
    for (const QString &path : AssociationListPaths()) {
        if (!QFileInfo(path).isFile())
            continue;
        pathsRead << path;
        // Any other name has a desktop's prefix from AssociationListPaths, which marks the list as
        // desktop-specific.
        lists << AssociationList{QFileInfo(path).fileName() != QLatin1String("mimeapps.list"),
                                 ReadKeyFile(path)};
    }
    return lists;
}

// The installed desktop entries by id; an id found in a more important folder hides the others.
class ApplicationIndex {
public:
    explicit ApplicationIndex(const QStringList &folders) {
        for (const QString &folder : folders) {
            QStringList paths;
            QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                               QDirIterator::Subdirectories);
            while (files.hasNext())
                paths << files.next();
            // The directory iterator promises no order; sorting makes the outcome repeatable when
            // two files share an id. a-b.desktop and a/b.desktop both become a-b.desktop, and the
            // first wins because "-" sorts before "/".
            paths.sort();
            for (const QString &path : paths) {
                const QString id = QDir(folder).relativeFilePath(path).replace(u'/', u'-');
                if (byId_.contains(id))
                    continue;
                // A file that gives no entry does not claim its id, so one in a later folder can.
                // A hidden entry does claim it and thereby masks the later ones, although
                // CommandForFile will refuse it.
                if (std::optional<DesktopEntry> entry = ReadDesktopEntry(path, id)) {
                    // The size before the append is the index of the new entry. Indexes stay valid
                    // while entries_ grows; pointers might not.
                    byId_.insert(id, entries_.size());
                    entries_ << *entry;
                }
            }
        }
    }

    const DesktopEntry *Find(const QString &id) const {
        const auto found = byId_.constFind(id);
        return found == byId_.constEnd() ? nullptr : &entries_[*found];
    }

    QStringList IdsListing(const QStringList &typeNames) const {
        QStringList ids;
        for (const DesktopEntry &entry : entries_) {
            for (const QString &typeName : typeNames) {
                if (entry.mimeTypes.contains(typeName)) {
                    ids << entry.id;
                    break;
                }
            }
        }
        return ids;
    }

private:
    QList<DesktopEntry> entries_;
    QHash<QString, qsizetype> byId_;
};

// The lists' ids in one group, each list's removals hiding the ids of the lists after it.
QStringList IdsNotRemovedBefore(const QList<AssociationList> &lists, const QString &group,
                                const QStringList &typeNames) {
    QStringList ids;
    QSet<QString> removed;
    for (const AssociationList &list : lists) {
        // Ids are taken before the list's own removals are noted, so a list never hides its own
        // ids. If the first list removes x.desktop and the second adds it, it is dropped; the
        // other way round it stays.
        for (const QString &id : list.Ids(group, typeNames)) {
            if (!removed.contains(id))
                ids << id;
        }
        for (const QString &id : list.Ids(QStringLiteral("Removed Associations"), typeNames))
            removed.insert(id);
    }
    return ids;
}

// Desktop ids for the type, most preferred first: defaults, added associations, then the entries
// that list the type themselves and were not removed by any list.
QStringList CandidateIds(const QList<AssociationList> &lists, const ApplicationIndex &index,
                         const QStringList &typeNames) {
    QStringList ids = IdsNotRemovedBefore(lists, QStringLiteral("Default Applications"), typeNames) +
                      IdsNotRemovedBefore(lists, QStringLiteral("Added Associations"), typeNames);
    // The entries' own claims rank below every list, so here a removal counts wherever it stands.
    QSet<QString> removed;
    for (const AssociationList &list : lists) {
        for (const QString &id : list.Ids(QStringLiteral("Removed Associations"), typeNames))
            removed.insert(id);
    }
    for (const QString &id : index.IdsListing(typeNames)) {
        if (!removed.contains(id))
            ids << id;
    }
    // Keeps the first of equal ids, and with it the highest rank.
    ids.removeDuplicates();
    return ids;
}

} // namespace

QStringList AssociationListPaths() {
    QStringList desktops;
    for (const QString &desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        desktops << desktop.toLower();
    QStringList folders = ConfigFolders();
    for (const QString &folder : DataFolders())
        folders << folder + QStringLiteral("/applications");
    QStringList paths;
    // With XDG_CURRENT_DESKTOP set to "One:Two", a folder gives one-mimeapps.list,
    // two-mimeapps.list and mimeapps.list, in that order.
    for (const QString &folder : folders) {
        for (const QString &desktop : desktops)
            paths << folder + QStringLiteral("/") + desktop + QStringLiteral("-mimeapps.list");
        paths << folder + QStringLiteral("/mimeapps.list");
    }
    return paths;
}

QStringList ApplicationFolders() {
    QStringList folders;
    for (const QString &folder : DataFolders())
        folders << folder + QStringLiteral("/applications");
    return folders;
}

ProgramLookup FindRegisteredProgram(const QString &localPath) {
    ProgramLookup lookup;
    const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(localPath);
    lookup.mimeType = type.name();
    const QList<AssociationList> lists = ReadAssociationLists(lookup.associationLists);
    lookup.applicationFolders = ApplicationFolders();
    const ApplicationIndex index(lookup.applicationFolders);
    for (const QString &typeName : QStringList{type.name()} + type.allAncestors()) {
        lookup.typesTried << typeName;
        // Lists and entries may use another name of the type, so its aliases are searched along
        // with it.
        const QStringList typeNames = QStringList{typeName} + database.mimeTypeForName(typeName).aliases();
        for (const QString &id : CandidateIds(lists, index, typeNames)) {
            const DesktopEntry *entry = index.Find(id);
            // A list may name an application that is not installed; Find then gives null and the
            // search moves on.
            if (const std::optional<QStringList> command =
                    entry ? CommandForFile(*entry, localPath) : std::nullopt) {
                lookup.desktopId = id;
                lookup.command = *command;
                return lookup;
            }
        }
    }
    // desktopId is still empty, so Found() is false; the other fields tell the caller where the
    // search went.
    return lookup;
}
