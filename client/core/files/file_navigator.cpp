#include "core/files/file_navigator.h"

#include "core/files/cut_marks.h"
#include "core/files/file_opener.h"
#include "core/files/pending_operation.h"
#include "core/listing/folder_listing.h"
#include "core/player/player_link.h"
#include "core/session/storage_session.h"
#include "core/util/message_box.h"
#include "core/util/text_utils.h"

namespace {

// One pass is not enough for longer runs: "a///b" first becomes "a//b", and only the second pass
// gives "a/b".
QString CollapseDoubleSlashes(QString path) {
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    return path;
}

bool IsMp3(const QString &name) {
    return name.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive);
}

// Clears a flag when the scope ends, whichever way the move ends.
class FlagScope {
public:
    // The destructor writes false, not the earlier value, so scopes on one flag must not nest.
    // Callers test navigating_ before they open one.
    explicit FlagScope(bool &flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    // A copy would clear the flag when it died, while the move was still running.
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &flag_;
};

} // namespace

FileNavigator::FileNavigator(StorageSession &session, QObject *parent)
    : QObject(parent), session_(session), pending_(new PendingOperation(session, this)) {}

QString FileNavigator::RemoteFolder() const {
    return session_.RequestFolder();
}

void FileNavigator::ActivateEntry(const TFileFoundData *entry, const QString &path) {
    if (navigating_ || (entry == nullptr && path.isEmpty()))
        return;
    // Pressed while only background work runs, the key is carried out when that work ends.
    const std::optional<TFileFoundData> target = entry ? std::make_optional(*entry) : std::nullopt;
    if (!pending_->StartsNow([this, target, path] { ActivateEntry(target ? &*target : nullptr, path); }))
        return;
    session_.Announce().SetBusy(true);
    const QString name = entry ? entry->Name() : QString();
    const bool isFile = path.isEmpty() && !entry->IsFolder() && name != QLatin1String(".") &&
                        name != FolderListing::kParentName && name != QLatin1String("/");
    if (isFile)
        ActivateFile(*entry);
    else
        EnterFolder(path.isEmpty() ? name : path);
    session_.Announce().SetBusy(false);
}

void FileNavigator::ActivateFile(const TFileFoundData &entry) {
    if (session_.QuotaCheck())
        return;
    // An mp3 never falls back to the opener: without a player nothing happens.
    if (IsMp3(entry.Name())) {
        if (player_)
            player_->PlayRemoteFile(entry.Name(), session_.CurrentFolder());
    } else if (opener_) {
        opener_->OpenRemoteFile(entry.Name(), entry.Name());
    }
}

void FileNavigator::EnterFolder(const QString &target) {
    FlagScope moving(navigating_);
    const QString before = session_.CurrentFolder();
    const QString leaving = target == FolderListing::kParentName ? LastPathPart(before) : QString();
    emit navigationStarted();
    session_.Announce().SetListing(true);
    session_.Listing().EmptyList();
    // A folder that cannot be entered leaves us where we were; that folder is listed again.
    if (session_.ProtectedCD(target)) {
        session_.SetCurrentFolder(RemoteFolder());
        session_.UpdatePermissions();
    }
    session_.RefreshListing();
    session_.Announce().SetListing(false);
    cameFrom_ = session_.CurrentFolder() != before ? leaving : QString();
    emit navigationFinished();
}

void FileNavigator::ActionRefreshDir() {
    ActivateEntry(nullptr, QStringLiteral("."));
}

// The session's current folder, not the component's folder operand: a download clears that.
void FileNavigator::ActionParentDir() {
    if (session_.CurrentFolder() != session_.HomeFolder())
        ActivateEntry(nullptr, FolderListing::kParentName);
}

void FileNavigator::ActionHomeDir() {
    if (session_.CurrentFolder() != session_.HomeFolder())
        ActivateEntry(nullptr, session_.HomeFolder());
}

bool FileNavigator::GoToFolder(const QString &path, bool quiet) {
    if (!session_.IsSignedIn() || navigating_)
        return false;
    FlagScope moving(navigating_);
    const QString home = session_.HomeFolder();
    QString relative = path;
    // The empty case is kept apart because indexOf finds an empty string at 0, which would put a
    // stray "/" in front of the path.
    const qsizetype homeAt = home.isEmpty() ? -1 : relative.indexOf(home, 0, Qt::CaseInsensitive);
    if (homeAt >= 0)
        relative.replace(homeAt, home.size(), QStringLiteral("/"));
    relative = CollapseDoubleSlashes(relative);
    session_.ShowPathLabel(QString());
    if (!quiet) {
        emit navigationStarted();
        if (session_.ShownPage() != SessionPage::Files) {
            session_.SelectPage(SessionPage::Files);
            session_.UpdatePages();
        }
        session_.Listing().EmptyList();
    }
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));

    session_.ProtectedCD(home);
    QString standing = home;
    session_.SetCurrentFolder(standing);
    session_.UpdatePermissions();
    // Each step names its folder in full: a relative step would be taken for "no change
    // needed" when it happens to equal the previous one.
    bool reached = true;
    // With home "/h" and path "/h/x/y", the parts are "x" and "y" and the steps "/h/x" and
    // "/h/x/y". If "x" cannot be entered, "y" is tried as "/h/y" and the result is false.
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // A home of "/" would otherwise give "//x".
        const QString next = CollapseDoubleSlashes(standing + QLatin1Char('/') + part);
        if (!session_.ProtectedCD(next)) {
            reached = false;
            continue;
        }
        standing = next;
        session_.SetCurrentFolder(standing);
        session_.UpdatePermissions();
    }
    if (!quiet) {
        session_.RefreshListing();
        emit navigationFinished();
    }
    return reached;
}

void FileNavigator::OpenFileInFolder(const QString &name, const QString &folder) {
    if (!session_.IsSignedIn())
        return;
    // The walk to the folder sends requests: during background work it waits for its end.
    if (pending_->Deferred([this, name, folder] { OpenFileInFolder(name, folder); }))
        return;
    session_.SelectPage(SessionPage::Files);
    session_.UpdatePages();
    // Where the walk stopped short, a file of that name is another file.
    if (!GoToFolder(folder, false)) {
        ShowMessageByKey(QStringLiteral("downloadfailed"), MessageKind::Error, MessageButtons::Ok);
        return;
    }
    if (opener_)
        opener_->OpenRemoteFile(name, name);
}

bool FileNavigator::Escape() {
    if (dragOutCancel_ && dragOutCancel_())
        return true;
    if (session_.Busy()) {
        session_.CancelOperation();
        return true;
    }
    EntryListModel &model = session_.Model();
    const bool marked = !model.CutNames().isEmpty() || (cutMarks_ && !cutMarks_->IsEmpty());
    if (session_.ShownPage() != SessionPage::Files || session_.ListingInProgress() || !marked)
        return false;
    // The marks themselves go, not only their look: the listing would bring that back.
    if (cutMarks_)
        cutMarks_->Clear();
    model.SetCutNames({});
    session_.RefreshListing();
    return true;
}
