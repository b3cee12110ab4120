#pragma once

#include "core/search/search_result.h"
#include "core/search/search_rows.h"

#include <QObject>
#include <QString>

class FileDownloads;
class TStorageSession;

// What a search ended with.
struct TSearchOutcome {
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
    TSearchRows listed;             // the rows to show, in file order, and their counts
};

// A search on the server: SITE SEARCH, then the results file the server names is fetched
// from the home folder into the cache folder under a name of our own, read and deleted.
// Runs on the caller's thread for the whole exchange, as the session's requests do.
class TSearchJob : public QObject {
    Q_OBJECT
public:
    TSearchJob(TStorageSession &session, FileDownloads &downloads, QObject *parent = nullptr);

    TSearchOutcome RunSearch(const QString &text);
    bool Searching() const { return searching_; }

signals:
    // The status line's text: "searchingfor" when the search starts, then the outcome's.
    void statusText(const QString &text);
    void searchingChanged(bool searching);

private:
    QList<TZpSearchResult> FetchResults(const QString &fileName);

    TStorageSession &session_;
    FileDownloads &downloads_;
    bool searching_ = false;
};
