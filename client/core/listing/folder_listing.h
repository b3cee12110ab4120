#pragma once

#include "core/listing/file_found_data.h"
#include "core/util/date_time.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVarLengthArray>

#include <optional>

struct TFtpParse;

// A listing put aside while a recursive operation lists a subfolder.
struct ListingSnapshot {
    QList<TFileFoundData> entries;
    QString remoteFolder;
    QString homeFolder;
    QStringList sharedNames;
    QStringList companyNames;
    int entryCount = 0;
    bool atHome = false;
    bool parentArrived = false;
};

// The entries of the current remote folder as the LIST lines arrive, with the names the
// storage gives a special meaning, and the collection mode that only gathers names for a
// recursive operation.
class FolderListing : public QObject {
    Q_OBJECT
public:
    static inline const QString kParentName = QStringLiteral("..");
    static inline const QString kSharedFolderName = QStringLiteral("_XyAQ23__9ui");
    static inline const QString kInboxName = QStringLiteral("Inbox");

    // A line that does not parse waits as the pending line for the rest of a line cut at a
    // read boundary. It holds at most this many pieces and characters; past either bound it
    // is dropped, so a run of lines that never parse costs linear time and bounded memory.
    // A new line is tried after the whole pending line, then after each shorter tail of
    // its pieces, so a cut line behind a "total" line or garbage still joins.
    static constexpr int kMaxPendingPieces = 4;
    static constexpr qsizetype kMaxPendingLength = 8192;

    explicit FolderListing(QObject *parent = nullptr);

    // Empties the entry list for a new listing of `remoteFolder`. The pending line stays:
    // the first line of the new listing that parses on its own clears it.
    void BeginListing(const QString &remoteFolder, const QString &homeFolder);
    // The LIST output, one line per call, without its line end.
    void OnListingLine(const QString &line);
    void AddFoundEntry(TFileFoundData record, TDateTime modified);
    // After the LIST: a parent entry below the home folder, unless the server sent one.
    void AddParentEntryIfNeeded();

    // Empties the entry list; the folder, the names and the pending line stay.
    void EmptyList();
    ListingSnapshot SaveListing() const;
    void RestoreListing(const ListingSnapshot &saved);

    const QList<TFileFoundData> &Entries() const { return entries_; }
    // A copy of the first entry named exactly `name`, so a later listing cannot invalidate it.
    std::optional<TFileFoundData> FindEntry(const QString &name) const;
    static std::optional<TFileFoundData> FindEntry(const QList<TFileFoundData> &entries, const QString &name);

    // The text shown for a name or path (see the special names).
    QString DisplayName(const QString &name, bool special) const;

    int EntryCount() const { return entryCount_; }
    QString PendingLine() const { return pending_; }
    bool AtHome() const { return atHome_; }
    QString RemoteFolder() const { return remoteFolder_; }

    void SetCollectionMode(bool on) { collecting_ = on; }
    bool CollectionMode() const { return collecting_; }
    const QStringList &CollectedNames() const { return collected_; }
    void ClearCollectedNames() { collected_.clear(); }

    void SetSharedNames(const QStringList &names) { sharedNames_ = names; }
    void SetCompanyNames(const QStringList &names) { companyNames_ = names; }
    const QStringList &SharedNames() const { return sharedNames_; }
    const QStringList &CompanyNames() const { return companyNames_; }
    bool IsShared(const QString &name) const;
    bool IsCompanyFolder(const QString &name) const {
        return companyNames_.contains(name, Qt::CaseSensitive);
    }

    void SetTimeDifference(TDateTime difference) { timeDifference_ = difference; }
    TDateTime TimeDifference() const { return timeDifference_; }

signals:
    // Around every change of the entry list, so a model can announce it properly.
    void aboutToReplaceEntries();
    void entriesReplaced();
    void aboutToAddEntry(int index);
    void entryAdded(int index);
    // The status line's text while the listing runs.
    void statusText(const QString &text);
    // A new listing started (after entriesReplaced): pictures made for the old one are stale.
    void listingStarted();

private:
    bool ParseWithPending(const QString &line, TFtpParse &parsed);
    void KeepPending(const QString &line);
    void ClearPending();
    void ReportDropped(const QString &text);
    void ReplaceEntries(const QList<TFileFoundData> &entries);

    QList<TFileFoundData> entries_;
    QString pending_;
    QVarLengthArray<qsizetype, kMaxPendingPieces> pieceStarts_; // where each pending piece begins
    bool droppedReported_ = false;                              // one log line per listing is enough
    int entryCount_ = 0;
    bool collecting_ = false;
    QStringList collected_;
    QStringList sharedNames_;
    QStringList companyNames_;
    QString remoteFolder_;
    QString homeFolder_;
    bool atHome_ = false;
    bool parentArrived_ = false;
    TDateTime timeDifference_ = 0;
    // The status texts, looked up once per listing (the tables never change in a process).
    QString listingPrefix_;
    QString listingSuffix_;
};
