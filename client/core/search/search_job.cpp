#include "core/search/search_job.h"

#include "core/files/downloads.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace {

bool HasLineBreakOrControl(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

} // namespace

SearchJob::SearchJob(StorageSession &session, FileDownloads &downloads, QObject *parent)
    : QObject(parent), session_(session), downloads_(downloads) {}

SearchOutcome SearchJob::RunSearch(const QString &text) {
    SearchOutcome outcome;
    if (searching_) {
        Log(QStringLiteral("Search not started: another search is running"));
        return outcome;
    }
    const SessionActivity::BusyScope busy(session_.Announce());
    searching_ = true;
    emit searchingChanged(true);
    outcome.searchText = text.isEmpty() ? QStringLiteral("*") : text;
    emit statusText(FormatText(GetText(QStringLiteral("searchingfor")), {outcome.searchText}));

    // A line break would end the command early and start another one.
    SiteReply reply;
    if (HasLineBreakOrControl(outcome.searchText))
        Log(QStringLiteral("SEARCH not sent: the search text holds control characters"));
    else
        reply = session_.SendSiteCommand(QStringLiteral("SEARCH"), outcome.searchText);

    if (reply.code == 200 && reply.text.startsWith(QLatin1String("200"))) {
        outcome.status = SearchOutcome::Status::Found;
        outcome.results = FetchResults(reply.text.mid(4).trimmed());
        outcome.listed = ListSearchResults(outcome.results, outcome.searchText, session_.Listing(),
                                           session_.TimeDifference());
        outcome.statusText = FormatText(GetText(QStringLiteral("searchresult")),
                                        {outcome.listed.files, outcome.listed.folders, outcome.searchText});
    } else if (reply.code == 201 && reply.text.startsWith(QLatin1String("201"))) {
        outcome.status = SearchOutcome::Status::NothingFound;
        outcome.statusText = FormatText(GetText(QStringLiteral("searchnofound")), {outcome.searchText});
    } else {
        outcome.status = SearchOutcome::Status::Failed;
        outcome.statusText = GetText(QStringLiteral("searchfailed"));
    }
    emit statusText(outcome.statusText);
    searching_ = false;
    emit searchingChanged(false);
    return outcome;
}

QList<TZpSearchResult> SearchJob::FetchResults(const QString &fileName) {
    if (fileName.isEmpty()) {
        Log(QStringLiteral("SEARCH: the reply names no results file"));
        return {};
    }
    // The server's name stays on the server: the local copy gets a name of our own and
    // goes when `reserved` does.
    const QString cacheFolder = downloads_.CacheFolder();
    QTemporaryFile reserved(cacheFolder + QStringLiteral("/search_XXXXXX.ini"));
    if (cacheFolder.isEmpty() || !QDir().mkpath(cacheFolder) || !reserved.open()) {
        Log(QStringLiteral("SEARCH: no place for the results in the cache folder"));
        return {};
    }
    const QString localPath = reserved.fileName();
    reserved.close();
    // The reserved file is empty: only a download that arrived leaves a results file.
    QFile::remove(localPath);
    downloads_.ProtectedDownloadGenerated(session_.HomeFolder() + QLatin1Char('/') + fileName, localPath,
                                          true);
    if (!QFile::exists(localPath))
        return {};
    const QList<TZpSearchResult> results = ReadSearchResultsFile(localPath);
    QFile::remove(localPath);
    return results;
}
