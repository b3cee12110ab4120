/*
 * Goes through the changed copies that KeptCopiesOf finds for the signed-in user and asks about
 * them one at a time. A yes to the first question uploads the copy; a no or a failed upload leads
 * on to the second question, which can show the copy's folder. The local copy is removed only
 * after its upload succeeded, so every other answer leaves it on disk.
 */
#include "core/files/kept_copy_offer.h"

#include "core/files/opened_copies.h"
#include "core/files/uploads.h"
#include "core/launch/launched_program.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/message_box.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

void ShowInFileManager(const QString &folder) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    QString error;
    // The file manager lives on by itself: the handle is dropped at once.
    if (opener.isEmpty() || !LaunchedProgram::Start({opener, folder}, &error))
        Log(QStringLiteral("Cannot show \"%1\" in the file manager: %2").arg(folder, error));
}

} // namespace

void OfferKeptCopies(StorageSession &session, const QString &cacheFolder) {
    if (cacheFolder.isEmpty() || !session.IsSignedIn())
        return;
    FileUploads uploads(session);
    for (const KeptCopy &copy : KeptCopiesOf(cacheFolder, session.UserName())) {
        const QString name = QFileInfo(copy.localPath).fileName();
        if (ShowMessageByKey(QStringLiteral("keptcopy"), MessageKind::Warning, MessageButtons::YesNo, name) ==
            MessageResult::Yes) {
            uploads.BeginOperation(session.CurrentFolder());
            // Asked already: nothing more to ask before it replaces the server's file.
            if (uploads.UploadFile(copy.localPath, copy.remotePath, true, false)) {
                // UploadFile has returned true by now; removing the copy sooner could lose the
                // changes. The second question is skipped because the copy it would show is gone.
                RemoveOpenedCopy(copy.localPath);
                continue;
            }
            uploads.ReportFailures();
        }
        if (ShowMessageByKey(QStringLiteral("keptcopy.show"), MessageKind::Information, MessageButtons::YesNo,
                             name) == MessageResult::Yes)
            ShowInFileManager(QFileInfo(copy.localPath).absolutePath());
    }
}
