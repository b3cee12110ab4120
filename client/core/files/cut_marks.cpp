/*
 * Keeps the set of cut paths and, after each finished listing, passes the model the names in the
 * shown folder that belong to it. Add changes the set alone; the display follows at the next
 * ShowInList.
 */
#include "core/files/cut_marks.h"

#include "core/files/clipboard_lines.h"
#include "core/session/storage_session.h"

CutMarks::CutMarks(StorageSession &session, QObject *parent) : QObject(parent), session_(session) {
    connect(&session_, &StorageSession::listingFinished, this, &CutMarks::ShowInList);
}

void CutMarks::Add(const QString &path) {
    paths_.insert(path);
}

void CutMarks::Clear() {
    paths_.clear();
    session_.Model().SetCutNames({});
}

void CutMarks::ShowInList() {
    QSet<QString> names;
    if (!paths_.isEmpty()) {
        const QString folder = session_.CurrentFolder();
        for (const TFileFoundData &entry : session_.Listing().Entries())
            if (paths_.contains(CutMarkPath(folder, entry.Name())))
                names.insert(entry.Name());
    }
    // With no match this passes an empty set, which replaces the names given for the previous
    // folder.
    session_.Model().SetCutNames(names);
}
