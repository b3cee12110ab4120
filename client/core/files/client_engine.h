#pragma once

#include "core/files/clipboard_paste.h"
#include "core/files/cut_marks.h"
#include "core/files/downloads.h"
#include "core/files/edit_monitors.h"
#include "core/files/entry_moves.h"
#include "core/files/file_changes.h"
#include "core/files/file_navigator.h"
#include "core/files/paste_done_channel.h"
#include "core/files/pending_operation.h"
#include "core/files/remote_file_opener.h"
#include "core/files/thumbnails.h"
#include "core/files/transfer_progress.h"
#include "core/files/uploads.h"
#include "core/launch/launch.h"
#include "core/mail/mailbox.h"
#include "core/session/storage_session.h"
#include "core/signin/remembered_sign_in.h"
#include "core/signin/secret_service_store.h"
#include "core/transfers/drag_out_fetch.h"
#include "core/transfers/transfer_queue.h"
#include "core/transfers/transfer_requests.h"

// The engine objects of one window's session, built in this order and torn down in the
// reverse one. The application object owns them and hands them to the main window, whose
// pages, search and player use them by reference and build none of their own.
struct ClientEngine {
    explicit ClientEngine(int relayPort) : session(relayPort) {
        navigator.SetFileOpener(&opener);
        navigator.SetCutMarks(&cutMarks);
        navigator.SetDragOutCancel([this] { return dragOut.Cancel(); });
        opener.SetEditHandoff(&editMonitors);
        clipboardPaste.SetOwnName(pasteDone.Name());
        // No move or paste changes what a transfer works on.
        const auto guard = [this](const QStringList &paths) {
            return transferRequests.RefusePathsWhileTransferred(paths);
        };
        moves.SetTransferGuard(guard);
        clipboardPaste.SetTransferGuard(guard);
        QObject::connect(&pasteDone, &PasteDoneChannel::pasteDone, &clipboardPaste,
                         &ClipboardPaste::CutPastedElsewhere);
        // Files copied in a file manager go up as transfers, like the dialog's and drops.
        clipboardPaste.SetLocalFilesHandler([this](const QStringList &paths, const QString &folder) {
            transferRequests.QueueUploads(paths, folder);
        });
    }
    ~ClientEngine() {
        // The navigator outlives what it was handed.
        navigator.SetFileOpener(nullptr);
        navigator.SetCutMarks(nullptr);
        navigator.SetDragOutCancel({});
    }
    ClientEngine(const ClientEngine &) = delete;
    ClientEngine &operator=(const ClientEngine &) = delete;

    // Downloads, opens, uploads, pastes and partial transfers go below this folder (set once
    // the configuration is read).
    void SetCacheFolder(const QString &folder) {
        downloads.SetCacheFolder(folder);
        uploads.SetCacheFolder(folder);
        transfers.SetCacheFolder(folder);
    }

    StorageSession session;
    FileNavigator navigator{session};
    TransferProgress progress{session};
    EditMonitors editMonitors{session};
    StorageMailbox mailbox{session, navigator};
    RememberedSignIn rememberedSignIn{std::make_unique<SecretServiceStore>()};
    // Downloads and uploads the user asks for run here, on a connection of their own, so the
    // session stays free. Opening a file for editing does not: its edit lock and its
    // save-back both stay on the session, so the lock is held by the session that saves, for
    // the whole edit, and a save-back is never refused as another session's.
    TransferQueue transfers{session};
    TransferRequests transferRequests{session, transfers};

    // The file work on the session, one of each for the window: the file page, the search
    // page and the player share them.
    FileDownloads downloads{session};
    FileUploads uploads{session};
    // The files a drag out hands to another program, fetched as jobs of the queue.
    DragOutFetch dragOut{session, downloads, transfers};
    RemoteFileOpener opener{session, downloads, &LaunchEditor};
    ThumbnailFetcher thumbnails{session, downloads, session.Model()};
    FileChanges changes{session};
    EntryMoves moves{session, changes};
    CutMarks cutMarks{session};
    ClipboardPaste clipboardPaste{session, uploads, changes, cutMarks};
    // Where another window tells this one that it pasted this window's cut.
    PasteDoneChannel pasteDone;

    // A request that came while only background work ran, kept until the session lets it
    // start. Each keeps only its newest: the file work's (menu, keys, drops), a side button's
    // page switch, and a search.
    PendingOperation pendingFileWork{session};
    PendingOperation pendingPage{session};
    PendingOperation pendingSearch{session};
};
