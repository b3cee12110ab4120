/*
 * Turns the lines of a remote folder listing into entries, with signals before and after each
 * change of the list. BeginListing resets the state of one listing, OnListingLine parses the
 * lines, and AddParentEntryIfNeeded completes the list. In collection mode a line adds only a
 * marked name to a separate list. Shared and company names must be set before the lines arrive,
 * because an entry's flags are worked out once, when it is added.
 */
#include "folder_listing.h"

#include "ftp_parse.h"
#include "tables.h"
#include "text_utils.h"

TFolderListing::TFolderListing(QObject *parent) : QObject(parent) {}

// Collected names and the collection mode are left alone, so names can add up over several
// folders.
void TFolderListing::BeginListing(const QString &remoteFolder, const QString &homeFolder) {
    emit aboutToClear();
    entries_.clear();
    entryCount_ = 0;
    remoteFolder_ = remoteFolder;
    homeFolder_ = homeFolder;
    atHome_ = remoteFolder == homeFolder;
    parentArrived_ = false;
    listingPrefix_ = GetText(QStringLiteral("listingprefix")) + QLatin1Char(' ');
    listingSuffix_ = GetText(QStringLiteral("listingsuffix"));
    emit cleared();
}

void TFolderListing::OnListingLine(const QString &line) {
    TFtpParse parsed;
    if (!ParseListingLine(line, parsed)) {
        // A line that does not parse is held back and joined with the next one that does not parse
        // either. If the joined text fails too, it stays pending and grows.
        if (pending_.isEmpty()) {
            pending_ = line;
            return;
        }
        // A line the component delivered in two pieces.
        pending_ += line;
        if (!ParseListingLine(pending_, parsed))
            return;
    }
    pending_.clear();
    ++entryCount_;
    TFileFoundData record(parsed.name, parsed.folder, parsed.size);
    if (collecting_) {
        emit statusText(GetText(QStringLiteral("buildinglist")) + QString::number(entryCount_) +
                        GetText(QStringLiteral("itemsfound")));
        // A folder "docs" is collected as "docs=D", a file "a.txt" as "a.txt=F".
        collected_.append(
            CollapseSlashes(record.Name() + (parsed.folder ? QStringLiteral("=D") : QStringLiteral("=F"))));
        return;
    }
    AddFoundEntry(record, parsed.modified);
}

void TFolderListing::AddFoundEntry(TFileFoundData record, TDateTime modified) {
    // The record from OnListingLine carries no date, so the entry is built anew with it; a parent
    // record is replaced by the standard parent entry.
    TFileFoundData entry = record.Name() == kParentName && record.AlternateName() == kParentName
                               ? TFileFoundData::ParentEntry()
                               : TFileFoundData(record.Name(), record.IsFolder(), record.Size(), modified);
    if (entry.Name() == kParentName)
        parentArrived_ = true;
    entry.shared = IsShared(entry.Name());
    entry.companyFolder = IsCompanyFolder(entry.Name());
    // The index is the size before the append: with three entries, both signals carry 3.
    emit aboutToAddEntry(int(entries_.size()));
    entries_.append(entry);
    emit entryAdded(int(entries_.size() - 1));
    emit statusText(listingPrefix_ + QString::number(entryCount_) + listingSuffix_);
}

// Call this after the last line, since a ".." that arrives later would be added as a second parent
// entry. The entry added here does not raise entryCount_.
void TFolderListing::AddParentEntryIfNeeded() {
    if (collecting_ || remoteFolder_ == QLatin1String("/") || parentArrived_ || remoteFolder_ == homeFolder_)
        return;
    AddFoundEntry(TFileFoundData::ParentEntry(), 0);
}

const TFileFoundData *TFolderListing::FindEntry(const QString &name) const {
    return FindEntry(entries_, name);
}

// The result points into the list, so it must not be kept across a change of that list.
const TFileFoundData *TFolderListing::FindEntry(const QList<TFileFoundData> &entries, const QString &name) {
    for (const TFileFoundData &entry : entries)
        if (entry.Name() == name)
            return &entry;
    return nullptr;
}

bool TFolderListing::IsShared(const QString &name) const {
    // Listed names count as shared in every folder, the special folder name only in the home
    // folder.
    return sharedNames_.contains(name, Qt::CaseSensitive) || (name == kSharedFolderName && atHome_);
}

QString TFolderListing::DisplayName(const QString &name, bool special) const {
    if (name.isEmpty() || name == QLatin1String("/"))
        return name;
    QString result = name == kParentName ? GetText(QStringLiteral("cdupitem")) : name;
    // Outside the home folder only ".." gets a display text, unless the caller passes `special`.
    if (!special && !atHome_)
        return result;
    result.replace(kSharedFolderName, GetText(QStringLiteral("sharedfolder")));
    // The inbox only as a whole path component, so "Inboxes.txt" keeps its name.
    QStringList parts = result.split(QLatin1Char('/'));
    for (QString &part : parts) {
        if (part.compare(kInboxName, Qt::CaseInsensitive) == 0) {
            part = GetText(QStringLiteral("inbox.name"));
            // Stops at the first match: in "Inbox/Inbox" only the first part is renamed.
            break;
        }
    }
    return parts.join(QLatin1Char('/'));
}
