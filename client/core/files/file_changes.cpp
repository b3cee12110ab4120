#include "core/files/file_changes.h"

#include "core/files/replace_question.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/message_box.h"
#include "core/util/tables.h"
#include "core/util/text_utils.h"

#include <utility>

namespace {

const QString kFolderMark = QStringLiteral("=D");
const QString kFileMark = QStringLiteral("=F");

// A listed name in a log line: a line break in it must not start a line of its own.
QString LoggedName(QString name) {
    return name.replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

// Cuts at the last equals sign, which belongs to the mark: "/a/x=1.txt=F" gives "/a/x=1.txt".
QString PathOfItem(const QString &item) {
    return item.left(item.lastIndexOf(QLatin1Char('=')));
}

bool IsYes(const QString &key, const QString &shownPath = {}) {
    return ShowMessageByKey(key, MessageKind::Warning, MessageButtons::YesNo, shownPath) ==
           MessageResult::Yes;
}

} // namespace

FileChanges::FileChanges(StorageSession &session, QObject *parent) : QObject(parent), session_(session) {
    newFolderListing_.setSingleShot(true);
    newFolderListing_.setTimerType(Qt::PreciseTimer);
    connect(&newFolderListing_, &QTimer::timeout, this, &FileChanges::ListNewFolder);
    renameGiveUp_.setSingleShot(true);
    renameGiveUp_.setInterval(kBusyWaitMs);
    connect(&renameGiveUp_, &QTimer::timeout, this, [this] {
        if (std::exchange(waitingRename_, std::nullopt))
            Log(QStringLiteral("Rename not started: the other operation did not end"));
    });
    newFolderGiveUp_.setSingleShot(true);
    newFolderGiveUp_.setInterval(kBusyWaitMs);
    connect(&newFolderGiveUp_, &QTimer::timeout, this, [this] {
        if (!std::exchange(newFolderListingDue_, false))
            return;
        Log(QStringLiteral("New folder not listed: the session stayed busy"));
        session_.Announce().SetBusy(false);
    });
    connect(&session_, &StorageSession::becameIdle, this, &FileChanges::RenameWhenIdle, Qt::QueuedConnection);
    connect(
        &session_, &StorageSession::becameIdle, this,
        [this] {
            if (newFolderListingDue_)
                ListNewFolder();
        },
        Qt::QueuedConnection);
}

// Dots are refused as whole names, so ".." fails while "a..b" and ".profile" pass.
bool FileChanges::IsPlainEntryName(const QString &name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\r')) &&
           !name.contains(QLatin1Char('\n')) && !name.contains(QChar(0));
}

QString FileChanges::SharedFolderPath() const {
    return CollapseSlashes(session_.HomeFolder() + QLatin1Char('/') + FolderListing::kSharedFolderName);
}

// ---- delete -----------------------------------------------------------------------------

QStringList FileChanges::DeleteList(const QString &folder, const QStringList &names) const {
    QStringList items;
    for (const QString &name : names) {
        // The entry supplies the folder flag that decides which request is sent, so a name no
        // longer in the listing is dropped.
        const std::optional<TFileFoundData> entry = session_.Listing().FindEntry(name);
        if (!entry || !IsPlainEntryName(name)) {
            Log(QStringLiteral("not deleted, no plain entry of this folder: ") + LoggedName(name));
            continue;
        }
        const QString item = folder + QLatin1Char('/') + name + (entry->IsFolder() ? kFolderMark : kFileMark);
        Log(QStringLiteral("added ") + item);
        items.append(item);
    }
    return items;
}

void FileChanges::DeleteEntries(const QStringList &names) {
    if (names.isEmpty() || !MayStart())
        return;
    Log(QStringLiteral("entering delete proc"));
    const QString folder = session_.Listing().RemoteFolder();
    session_.Announce().SetListing(true);
    const SessionUpkeep::Pause pause = session_.PauseUpkeep();
    session_.SetBusy(true);

    QStringList items = DeleteList(folder, names);
    items.sort(Qt::CaseInsensitive);
    session_.ClearRequestFolder();
    remaining_ = total_ = items.size();
    processed_ = 0;
    const bool several = items.size() > 1;
    const bool allConfirmed =
        several && IsYes(QStringLiteral("confirmdeletesel"), QString::number(items.size()));
    if (!several || allConfirmed) {
        RunDeletePass(items, false, allConfirmed);
        RunDeletePass(items, true, allConfirmed);
    }

    session_.SetBusy(false); // also clears the cancel flag and the progress bar
    remaining_ = processed_ = total_ = 0;
    session_.ProtectedCD(folder);
    session_.CloseDataConnection();
    session_.Announce().SetListing(false);
    session_.RefreshListing();
    Log(QStringLiteral("leaving delete proc"));
    session_.FreeSpaceCheck();
    session_.Announce().SetBusy(false);
}

void FileChanges::RunDeletePass(const QStringList &items, bool folders, bool allConfirmed) {
    // The file text carries no blank before the count, the folder text gets one.
    const QString prefix = folders ? GetText(QStringLiteral("deletingfolders")) + QLatin1Char(' ')
                                   : GetText(QStringLiteral("deletingfiles"));
    const QString suffix = GetText(QStringLiteral("itemsremaining"));
    for (const QString &item : items) {
        if (session_.Cancelled())
            return;
        const bool folder = item.endsWith(kFolderMark);
        // The count follows the entries this pass deleted (or tried to): an entry of the other
        // pass, one still being asked about or one kept says nothing about what is deleted.
        if (folder != folders)
            continue;
        const int processedBefore = processed_;
        DeleteStep(item, folder, allConfirmed);
        if (processed_ == processedBefore)
            continue;
        session_.ShowStatusText(prefix + QString::number(remaining_) + suffix);
        session_.Announce().SetProgress(processed_, total_);
    }
}

void FileChanges::DeleteStep(const QString &item, bool folder, bool allConfirmed) {
    const QString path = CollapseSlashes(PathOfItem(item));
    if (path == SharedFolderPath())
        return;
    const QString shownPath = session_.HomeRelativePath(path);
    if (!allConfirmed &&
        !IsYes(folder ? QStringLiteral("confirmdeletedir") : QStringLiteral("confirmdeletefile"), shownPath))
        return;
    const RequestResult deleted = folder ? session_.Rmd(path) : session_.Dele(path);
    // A request cut off by Esc, a sign-out or the end of the program is no refusal.
    if (!deleted.ok && !session_.Cancelled())
        ShowMessageByKey(folder ? QStringLiteral("delete_folder_failed")
                                : QStringLiteral("delete_file_failed"),
                         MessageKind::Error, MessageButtons::Ok, shownPath, deleted.Failure());
    --remaining_;
    ++processed_;
}

bool FileChanges::DeleteRemoteFile(const QString &path) {
    session_.EnsureConnected();
    const SessionUpkeep::Pause pause = session_.PauseUpkeep();
    const bool deleted = session_.Dele(path).ok;
    session_.ClearRequestFileName();
    return deleted;
}

// ---- rename -----------------------------------------------------------------------------

bool FileChanges::RenameEntry(const QString &fromPath, const QString &toPath) {
    session_.EnsureConnected();
    Log(QStringLiteral("renaming from: ") + fromPath);
    Log(QStringLiteral("renaming to: ") + toPath);
    return session_.Rename(fromPath, toPath).ok;
}

bool FileChanges::MayStart() const {
    return session_.MayStartOperation() == StorageSession::OperationGate::Now;
}

void FileChanges::RenameSelected(const QString &name) {
    // Asked inside another of the user's operations (from its wait): kept until the session
    // became idle. Inside background work alone (a thumbnail fetch) nothing may start; the
    // window asks again once that work has ended.
    if (session_.Busy()) {
        waitingRename_ = name;
        renameGiveUp_.start();
        return;
    }
    if (!MayStart()) {
        Log(QStringLiteral("Rename not started: another operation is still running"));
        return;
    }
    RenameNow(name);
}

void FileChanges::RenameWhenIdle() {
    // The keep-alive's work lets the session go before its last requests: its end says so.
    if (!waitingRename_ || session_.Busy() ||
        session_.MayStartOperation() == StorageSession::OperationGate::Later)
        return;
    renameGiveUp_.stop();
    const QString name = *std::exchange(waitingRename_, std::nullopt);
    if (MayStart())
        RenameNow(name);
    else
        Log(QStringLiteral("Rename not started: another operation is still running"));
}

void FileChanges::RenameNow(const QString &name) {
    session_.SetBusy(true);
    const FolderListing &listing = session_.Listing();
    const bool sharedFolder = name == FolderListing::kSharedFolderName && listing.AtHome();
    if (!IsPlainEntryName(name) || !listing.FindEntry(name) || sharedFolder ||
        listing.IsCompanyFolder(name)) {
        session_.SetBusy(false);
        return;
    }
    const QString shownName = listing.DisplayName(name, true);
    const std::optional<QString> answer = CurrentPrompts().AskText(
        {GetText(QStringLiteral("renamecaption")), GetText(QStringLiteral("renameprompt")), shownName});
    if (!answer || answer->isEmpty() || *answer == shownName || *answer == name) {
        session_.SetBusy(false);
        return;
    }
    // The server would take "/" or ".." for a path and move the entry elsewhere.
    if (!IsPlainEntryName(*answer)) {
        ShowMessageByKey(QStringLiteral("newfolder.badname"), MessageKind::Warning, MessageButtons::Ok);
        session_.SetBusy(false);
        return;
    }
    const SessionUpkeep::Pause pause = session_.PauseUpkeep();
    const QString folder = listing.RemoteFolder() + QLatin1Char('/');
    const QString target = folder + *answer;
    // RNTO renames over an entry of the new name: only when the user says so.
    const bool go =
        !RemoteEntryExists(session_, target) ||
        AskReplace(session_.HomeRelativePath(CollapseSlashes(target)), false) == ReplaceAnswer::Yes;
    if (go)
        if (const RequestResult renamed = session_.Rename(folder + name, target); !renamed.ok)
            ReportRefusal(QStringLiteral("rename_failed"), shownName, renamed);
    session_.SetBusy(false);
    session_.RefreshListing();
    session_.Announce().SetBusy(false);
}

void FileChanges::ReportRefusal(const QString &key, const QString &shownName, const RequestResult &refused) {
    Log(QStringLiteral("refused: ") + refused.reply);
    // A request cut off by Esc, a sign-out or the end of the program is no refusal.
    if (!session_.Cancelled())
        ShowMessageByKey(key, MessageKind::Error, MessageButtons::Ok, shownName, refused.Failure());
}

// ---- new folder -------------------------------------------------------------------------

void FileChanges::MakeNewDirectory() {
    if (!MayStart() || session_.QuotaCheck())
        return;
    const std::optional<QString> answer = CurrentPrompts().AskText(
        {GetText(QStringLiteral("makenewdircaption")), GetText(QStringLiteral("makenewdirprompt")), {}});
    if (!answer || answer->isEmpty())
        return;
    if (!IsPlainEntryName(*answer)) {
        ShowMessageByKey(QStringLiteral("newfolder.badname"), MessageKind::Warning, MessageButtons::Ok);
        return;
    }
    newFolderName_ = *answer;
    session_.ClearRequestFolder();
    if (const RequestResult made =
            session_.Mkd(session_.Listing().RemoteFolder() + QLatin1Char('/') + *answer);
        !made.ok)
        ReportRefusal(QStringLiteral("newfolder_failed"), *answer, made);
    session_.ClearRequestFileName();
    session_.Announce().SetBusy(true);
    newFolderListingDue_ = false;
    newFolderListing_.start(kNewFolderListingDelayMs);
}

void FileChanges::ListNewFolder() {
    // Due while another operation runs: listed once the session became idle after it, for up
    // to a minute, and then left to the next listing.
    if (session_.Busy() || !session_.Idle() || session_.ListingInProgress()) {
        if (!std::exchange(newFolderListingDue_, true))
            newFolderGiveUp_.start();
        return;
    }
    newFolderListingDue_ = false;
    newFolderGiveUp_.stop();
    session_.RefreshListing();
    session_.Announce().SetBusy(false);
    emit newFolderListed();
}
