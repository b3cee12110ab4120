#pragma once

#include "core/search/search_result.h"
#include "core/search/search_rows.h"

#include <QObject>
#include <QString>

class FileDownloads;
class StorageSession;

// What a search ended with.
struct SearchOutcome {
    enum class Status {
        Found,        // the server named a results file (its rows may still be none)
        NothingFound, // the server found nothing (201)
        Failed,       // the server refused, or the exchange failed
        Refused,      // a search was already running; nothing was done
    };
    Status status = Status::Refused;
    QString searchText;             // as sent: an empty text becomes "*"
    QString statusText;             // for the status line; empty when Refused
    QList<TZpSearchResult> results; // as the results file gives them
    SearchRows listed;              // the rows to show, in file order, and their counts
};

// A search on the server: SITE SEARCH, then the results file the server names is fetched
// from the home folder into the cache folder under a name of our own, read and deleted.
// Runs on the caller's thread for the whole exchange, as the session's requests do.
class SearchJob : public QObject {
    Q_OBJECT
public:
    SearchJob(StorageSession &session, FileDownloads &downloads, QObject *parent = nullptr);

    SearchOutcome RunSearch(const QString &text);
    bool Searching() const { return searching_; }

signals:
    // The status line's text: "searchingfor" when the search starts, then the outcome's.
    void statusText(const QString &text);
    void searchingChanged(bool searching);

private:
    QList<TZpSearchResult> FetchResults(const QString &fileName);

    StorageSession &session_;
    FileDownloads &downloads_;
    bool searching_ = false;
};
