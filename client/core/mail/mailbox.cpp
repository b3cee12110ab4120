#include "core/mail/mailbox.h"

#include "core/files/file_navigator.h"
#include "core/listing/folder_listing.h"
#include "core/session/storage_session.h"

StorageMailbox::StorageMailbox(StorageSession &session, FileNavigator &navigator, QObject *parent)
    : QObject(parent), session_(session), navigator_(navigator) {}

QString StorageMailbox::MailboxPath() const {
    return session_.HomeFolder() + QLatin1Char('/') + FolderListing::kInboxName;
}

bool StorageMailbox::InMailbox() const {
    const QString mailbox = MailboxPath();
    const QString current = session_.CurrentFolder();
    // A sibling such as "Inbox2" is not below the mailbox.
    return current == mailbox || current.startsWith(mailbox + QLatin1Char('/'));
}

void StorageMailbox::ShowFilePage() {
    if (session_.ShownPage() == SessionPage::Files)
        return;
    session_.SelectPage(SessionPage::Files);
    session_.UpdatePages();
}

bool StorageMailbox::imgMailClick() {
    if (session_.ListingInProgress() || navigator_.Navigating())
        return false;
    ShowFilePage();
    returnFolder_ = session_.GetCurrentFolder();
    const QString mailbox = MailboxPath();
    if (session_.RemoteSize(mailbox) <= 0)
        return false;
    navigator_.GoToFolder(mailbox, false);
    emit session_.mailIndicator(false);
    return true;
}

bool StorageMailbox::imgFilesClick(bool searching) {
    if (searching)
        return false;
    ShowFilePage();
    if (!InMailbox())
        return false;
    navigator_.GoToFolder(returnFolder_, false);
    return true;
}
