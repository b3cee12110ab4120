#pragma once

#include "core/files/edit_monitors.h"
#include "core/files/file_navigator.h"
#include "core/files/transfer_progress.h"
#include "core/mail/mailbox.h"
#include "core/session/storage_session.h"
#include "core/signin/remembered_sign_in.h"
#include "core/signin/secret_service_store.h"
#include "core/transfers/transfer_queue.h"
#include "core/transfers/transfer_requests.h"

// The engine objects of one window's session, built in this order and torn down in the
// reverse one. The application object owns them and hands them to the main window.
struct ClientEngine {
    explicit ClientEngine(int relayPort) : session(relayPort) {}
    ClientEngine(const ClientEngine &) = delete;
    ClientEngine &operator=(const ClientEngine &) = delete;

    TStorageSession session;
    FileNavigator navigator{session};
    TransferProgress progress{session};
    EditMonitors editMonitors{session};
    TStorageMailbox mailbox{session, navigator};
    RememberedSignIn rememberedSignIn{std::make_unique<SecretServiceStore>()};
    // Downloads and uploads the user asks for run here, on a connection of their own, so the
    // session stays free. Opening a file for editing does not: its edit lock and its
    // save-back both stay on the session, so the lock is held by the session that saves, for
    // the whole edit, and a save-back is never refused as another session's.
    TransferQueue transfers{session};
    TransferRequests transferRequests{session, transfers};
};
