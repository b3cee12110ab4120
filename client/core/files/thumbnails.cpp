/*
 * Fetches thumbnails one after another: the server is asked to make each, its reply names the
 * file, and the downloaded file is handed to the list model. A failed name is skipped and the rest
 * go on. A counter raised by each new listing tells a running fetch that its names are out of
 * date.
 */
#include "core/files/thumbnails.h"

#include "core/files/downloads.h"
#include "core/files/local_names.h"
#include "core/listing/entry_list_model.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/text_utils.h"

#include <QFileInfo>

ThumbnailFetcher::ThumbnailFetcher(StorageSession &session, FileDownloads &downloads, EntryListModel &model,
                                   QObject *parent)
    : QObject(parent), session_(session), downloads_(downloads), model_(model) {
    connect(&session_, &StorageSession::listingStarted, this, [this] { ++listingGeneration_; });
}

void ThumbnailFetcher::FetchThumbnails(const QStringList &names) {
    const int generation = listingGeneration_;
    // The user's operations wait for the whole fetch, not only for its single requests.
    StorageSession::BackgroundWork background(session_);
    for (const QString &name : names) {
        // Checked before each name, so a listing that began during the previous one ends the loop
        // before its old names reach the server.
        if (generation != listingGeneration_ || !session_.IsSignedIn())
            return;
        FetchOne(name);
        session_.ShowStatusText(QString());
    }
}

void ThumbnailFetcher::FetchOne(const QString &name) {
    const SiteReply reply = session_.SendSiteCommand(QStringLiteral("CREATETHUMB"), name);
    if (reply.code != 200)
        return;
    // Everything after the first space, so a name with spaces stays whole: "x my pic.jpg" gives
    // "my pic.jpg".
    const QString serverName = reply.text.section(QLatin1Char(' '), 1);
    // The server names a file of its own; only its last part becomes a local name.
    const QString localName = LastPathPart(serverName);
    if (!IsPlainLocalName(localName)) {
        Log(QStringLiteral("Thumbnail refused: \"%1\" is not a plain file name")
                .arg(PrintableName(serverName)));
        return;
    }
    const QString localPath = downloads_.CacheFolder() + QLatin1Char('/') + localName;
    session_.ShowStatusText(QStringLiteral("Downloading thumbnail ") + serverName);
    downloads_.ProtectedDownload(serverName, localPath, false);
    // The file on disk decides whether the download worked.
    if (!QFileInfo(localPath).isFile()) {
        Log(QStringLiteral("Error downloading thumbnail ") + localPath);
        return;
    }
    session_.ShowStatusText(QStringLiteral("Loading thumbnail ") + localPath);
    // The entry is found by its caption, not by the name the server gave the thumbnail.
    model_.SetThumbnail(name, localPath);
}
