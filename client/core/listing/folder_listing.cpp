/*
 * Turns LIST output into the entry list of one remote folder. BeginListing resets the state,
 * OnListingLine takes the lines, and AddParentEntryIfNeeded completes the list. A line that parses
 * becomes an entry or, in collection mode, a path in collected_; one that does not waits in
 * pending_ to be joined with later lines. Each change to entries_ is made between a pair of
 * signals, which a model needs to stay in step.
 */
#include "core/listing/folder_listing.h"

#include "core/listing/ftp_parse.h"
#include "core/util/log.h"
#include "core/util/tables.h"
#include "core/util/text_utils.h"

FolderListing::FolderListing(QObject *parent) : QObject(parent) {}

void FolderListing::BeginListing(const QString &remoteFolder, const QString &homeFolder) {
    ReplaceEntries({});
    entryCount_ = 0;
    remoteFolder_ = remoteFolder;
    homeFolder_ = homeFolder;
    atHome_ = remoteFolder == homeFolder;
    parentArrived_ = false;
    droppedReported_ = false;
    listingPrefix_ = GetText(QStringLiteral("listingprefix")) + QLatin1Char(' ');
    listingSuffix_ = GetText(QStringLiteral("listingsuffix"));
    // Emitted last, so a slot already sees the new folder and an empty list.
    emit listingStarted();
}

void FolderListing::OnListingLine(const QString &line) {
    TFtpParse parsed;
    if (!ParseWithPending(line, parsed))
        return;
    ClearPending();
    ++entryCount_;
    TFileFoundData record(parsed.name, parsed.folder, parsed.size);
    if (collecting_) {
        emit statusText(GetText(QStringLiteral("buildinglist")) + QString::number(entryCount_) +
                        GetText(QStringLiteral("itemsfound")));
        // For the folder "/a" and a subfolder "b" this appends "/a/b=D"; in the root the joined
        // text begins with "//b", hence the collapse.
        collected_.append(CollapseSlashes(remoteFolder_ + QLatin1Char('/') + record.Name() +
                                          (parsed.folder ? QStringLiteral("=D") : QStringLiteral("=F"))));
        return;
    }
    AddFoundEntry(record, parsed.modified);
}

bool FolderListing::ParseWithPending(const QString &line, TFtpParse &parsed) {
    if (ParseListingLine(line, parsed))
        return true;
    // With "total 8" and "drwx" pending, the starts are 0 and 7, so the line is tried after "total
    // 8drwx" and then after "drwx".
    for (const qsizetype start : pieceStarts_) {
        const QStringView tail = QStringView(pending_).mid(start);
        if (tail.size() + line.size() <= kMaxPendingLength &&
            ParseListingLine(tail.toString() + line, parsed))
            return true;
    }
    KeepPending(line);
    return false;
}

void FolderListing::KeepPending(const QString &line) {
    if (line.isEmpty())
        return; // joins to nothing
    // A piece that would break a bound starts a new pending line: with 8000 characters waiting,
    // 300 more would make 8300, above 8192, so the old text is dropped and only the new line
    // waits.
    if (!pending_.isEmpty() && pieceStarts_.size() < kMaxPendingPieces &&
        pending_.size() + line.size() <= kMaxPendingLength) {
        pieceStarts_.append(pending_.size());
        pending_ += line;
        return;
    }
    if (!pending_.isEmpty())
        ReportDropped(pending_);
    ClearPending();
    if (line.size() > kMaxPendingLength) {
        ReportDropped(line);
    } else {
        pending_ = line;
        pieceStarts_.append(0);
    }
}

void FolderListing::ClearPending() {
    pending_.clear();
    pieceStarts_.clear();
}

void FolderListing::ReportDropped(const QString &text) {
    if (droppedReported_)
        return;
    Log(QStringLiteral("Listing: dropped text that is no entry: ") + text.left(80));
    droppedReported_ = true;
}

void FolderListing::AddFoundEntry(TFileFoundData record, TDateTime modified) {
    TFileFoundData entry = record.Name() == kParentName && record.AlternateName() == kParentName
                               ? TFileFoundData::ParentEntry()
                               : TFileFoundData(record.Name(), record.IsFolder(), record.Size(), modified);
    // Set for a ".." from the server and for our own, so a second call of AddParentEntryIfNeeded
    // adds nothing.
    if (entry.Name() == kParentName)
        parentArrived_ = true;
    entry.shared = IsShared(entry.Name());
    entry.companyFolder = IsCompanyFolder(entry.Name());
    emit aboutToAddEntry(int(entries_.size()));
    entries_.append(entry);
    emit entryAdded(int(entries_.size() - 1));
    emit statusText(listingPrefix_ + QString::number(entryCount_) + listingSuffix_);
}

void FolderListing::AddParentEntryIfNeeded() {
    if (collecting_ || remoteFolder_ == QLatin1String("/") || parentArrived_ || remoteFolder_ == homeFolder_)
        return;
    AddFoundEntry(TFileFoundData::ParentEntry(), 0);
}

void FolderListing::EmptyList() {
    ReplaceEntries({});
    entryCount_ = 0;
    parentArrived_ = false;
}

ListingSnapshot FolderListing::SaveListing() const {
    // The order must match the fields of ListingSnapshot. The pending line, the collected names,
    // the collection mode and the time difference are not saved, so a restore leaves them as they
    // are.
    return {entries_,      remoteFolder_, homeFolder_, sharedNames_,
            companyNames_, entryCount_,   atHome_,     parentArrived_};
}

void FolderListing::RestoreListing(const ListingSnapshot &saved) {
    remoteFolder_ = saved.remoteFolder;
    homeFolder_ = saved.homeFolder;
    sharedNames_ = saved.sharedNames;
    companyNames_ = saved.companyNames;
    entryCount_ = saved.entryCount;
    atHome_ = saved.atHome;
    parentArrived_ = saved.parentArrived;
    // Done last, because the signals let a model read again at once, and DisplayName depends on
    // the atHome_ restored above.
    ReplaceEntries(saved.entries);
}

void FolderListing::ReplaceEntries(const QList<TFileFoundData> &entries) {
    emit aboutToReplaceEntries();
    entries_ = entries;
    emit entriesReplaced();
}

std::optional<TFileFoundData> FolderListing::FindEntry(const QString &name) const {
    return FindEntry(entries_, name);
}

std::optional<TFileFoundData> FolderListing::FindEntry(const QList<TFileFoundData> &entries,
                                                       const QString &name) {
    for (const TFileFoundData &entry : entries)
        if (entry.Name() == name)
            return entry;
    return std::nullopt;
}

bool FolderListing::IsShared(const QString &name) const {
    return sharedNames_.contains(name, Qt::CaseSensitive) || (name == kSharedFolderName && atHome_);
}

QString FolderListing::DisplayName(const QString &name, bool special) const {
    if (name.isEmpty() || name == QLatin1String("/"))
        return name;
    QString result = name == kParentName ? GetText(QStringLiteral("cdupitem")) : name;
    if (!special && !atHome_)
        return result;
    // Replaces each occurrence, even inside a longer name, unlike the inbox below.
    result.replace(kSharedFolderName, GetText(QStringLiteral("sharedfolder")));
    // The inbox only as a whole path component, so "Inboxes.txt" keeps its name.
    QStringList parts = result.split(QLatin1Char('/'));
    // Only the first match is translated: "/Inbox/inbox" changes in its first component alone. The
    // leading slash survives as an empty first part that join puts back.
    for (QString &part : parts) {
        if (part.compare(kInboxName, Qt::CaseInsensitive) == 0) {
            part = GetText(QStringLiteral("inbox.name"));
            break;
        }
    }
    return parts.join(QLatin1Char('/'));
}
