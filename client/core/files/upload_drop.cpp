/*
 * Carries one drop from the first checks to the refreshed list. Drop tests the session, connects
 * if needed, passes the paths to Upload, then clears the busy flags, reports failures and reads
 * the list again. Upload enters the target folder, sends the paths one by one through FileUploads
 * and, unless cancelled, returns to the starting folder.
 */
#include "core/files/upload_drop.h"

#include "core/files/uploads.h"
#include "core/session/storage_session.h"
#include "core/util/clock.h"
#include "core/util/log.h"

#include <QTime>

int SecondsOfDay() {
    const QTime now = CurrentClock().Now().time();
    return now.hour() * 3600 + now.minute() * 60 + now.second();
}

DropUploads::DropUploads(StorageSession &session, FileUploads &uploads, QObject *parent)
    : QObject(parent), session_(session), uploads_(uploads) {}

bool DropUploads::AcceptsDrops() const {
    return session_.IsSignedIn() && session_.WriteAllowed();
}

void DropUploads::Drop(const QStringList &localPaths, const QString &folderEntry) {
    if (session_.MayStartOperation() != StorageSession::OperationGate::Now || !AcceptsDrops() ||
        session_.QuotaCheck() || !session_.FreeSpaceCheck())
        return;
    uploads_.SetReplaceAll(false);
    session_.Announce().SetBusy(true);
    const int startedAt = SecondsOfDay();

    // Upload has not set the session's busy flag yet, so giving up here has only the announced one
    // to undo.
    if (!session_.CheckConnection()) {
        session_.EnsureConnected();
        if (!session_.CheckConnection()) {
            session_.Announce().SetBusy(false);
            return;
        }
    }
    // Every request of the upload has been answered when it returns: the list is read again
    // at once.
    Upload(localPaths, folderEntry);
    session_.Announce().SetBusy(false);
    session_.SetBusy(false);

    // The sound says "done": a drop that lost files says so in words instead.
    uploads_.ReportFailures();
    // Strictly more than ten: 10 seconds stay silent, 11 play. From 23:59:55 to 00:00:20 gives 20
    // - 86395, which is negative, so no sound.
    if (uploads_.FailureCount() == 0 && SecondsOfDay() - startedAt > kSoundAfterSeconds && sound_)
        sound_();
    session_.CloseDataConnection();
    session_.SetCancel(false);
    session_.RefreshListing();
    session_.FreeSpaceCheck();
}

void DropUploads::Upload(const QStringList &localPaths, const QString &folderEntry) {
    session_.SetBusy(true);
    const QString folder = session_.GetCurrentFolder();
    // Must come before SetLastListedFolder, since it sets that folder itself and clears the old
    // failures.
    uploads_.BeginOperation(folder);
    if (!folderEntry.isEmpty() && session_.ProtectedCD(folder + QLatin1Char('/') + folderEntry))
        uploads_.SetLastListedFolder(session_.RequestFolder());

    for (qsizetype i = 0; i < localPaths.size(); ++i) {
        Log(QStringLiteral("Uploading files (%1/%2)").arg(i + 1).arg(localPaths.size()));
        if (uploads_.StopAll())
            break;
        if (!session_.Cancelled()) {
            uploads_.UploadPath(localPaths[i]);
            // MakeRemoteFolder builds on the session's current folder, so the next dropped folder
            // needs the target entered again.
            session_.ProtectedCD(uploads_.LastListedFolder());
        }
    }
    uploads_.SetReplaceAll(false);
    if (session_.Cancelled())
        return;
    session_.Listing().EmptyList();
    session_.ProtectedCD(folder);
    uploads_.SetLastListedFolder(session_.GetCurrentFolder());
    session_.SetTransferTotal(0);
    session_.Announce().EndActivity();
}
