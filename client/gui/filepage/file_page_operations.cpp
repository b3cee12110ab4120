/*
 * Turns menu items, keys and drops on the file list into downloads, uploads, player playlists,
 * clipboard work and changes in the storage. A menu item and its key lead to the same handler,
 * which collects names, asks MenuState() whether the command is allowed and, for most commands,
 * passes StartsNow() before handing the work to the engine's objects. StartsNow() is given the
 * handler itself for a later run, so a handler must stand being run again from its top. fromMenu_
 * and rememberedSelection_ decide whether a command takes the live selection or the one from when
 * the menu opened. Drops have their own route, set up in WireDrops().
 */
#include "gui/filepage/file_page_operations.h"

#include "core/files/client_engine.h"
#include "core/files/clipboard_lines.h"
#include "core/files/company_folder.h"
#include "core/files/downloads.h"
#include "core/files/file_changes.h"
#include "core/files/file_navigator.h"
#include "core/files/pending_operation.h"
#include "core/files/remote_file_opener.h"
#include "core/files/thumbnails.h"
#include "core/files/uploads.h"
#include "core/launch/launch.h"
#include "core/listing/entry_list_model.h"
#include "core/listing/folder_listing.h"
#include "core/mail/mail_link_job.h"
#include "core/mail/mail_link_report.h"
#include "core/player/player_link.h"
#include "core/session/session_window.h"
#include "core/session/storage_session.h"
#include "core/transfers/transfer_queue.h"
#include "core/transfers/transfer_requests.h"
#include "core/util/message_box.h"
#include "core/util/prompts.h"
#include "core/util/tables.h"
#include "gui/common/attention_sound.h"
#include "gui/common/drop_file_target.h"
#include "gui/filepage/file_clipboard.h"
#include "gui/filepage/file_list_view.h"
#include "gui/filepage/file_list_widget.h"
#include "gui/filepage/list_drag.h"
#include "gui/mail/mail_link_dialog.h"
#include "gui/sharing/folder_sharing.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QTimer>

// The list is the parent, so this object goes when the list goes. clipboard_ has to exist before
// drag_, which takes a reference to it, and before the first MenuState(), which asks it about
// pasting.
FilePageOperations::FilePageOperations(ClientEngine &engine, FileListWidget &list,
                                       TDropFileTarget &dropTarget, QWidget *dialogParent)
    : QObject(&list), engine_(engine), session_(engine.session), transfers_(engine.transferRequests),
      list_(list), navigator_(engine.navigator), dialogParent_(dialogParent), downloads_(engine.downloads),
      opener_(engine.opener), uploads_(engine.uploads), changes_(engine.changes),
      pending_(engine.pendingFileWork), dropTarget_(dropTarget) {
    transfers_.SetAttentionSound(&PlayAttentionSound);
    clipboard_ = new FileClipboard(session_, engine.cutMarks, engine.clipboardPaste, engine.pasteDone, this);
    drag_ = new ListDrag(session_, list_, engine.dragOut, engine.moves, *clipboard_, this);
    sharing_ = std::make_unique<FolderSharing>(session_, dialogParent);
    connect(&list_, &FileListWidget::thumbnailsWanted, &engine.thumbnails,
            &ThumbnailFetcher::FetchThumbnails);
    // The name is read when the signal arrives and not captured here, since one connection serves
    // every folder made later.
    connect(&changes_, &FileChanges::newFolderListed, this,
            [this] { list_.SelectEntry(changes_.NewFolderName()); });
    BuildMenu();
    WireDrops(dropTarget);
}

// Defined here, where FolderSharing is a complete type; the unique_ptr needs that to delete it.
FilePageOperations::~FilePageOperations() = default;

void FilePageOperations::SetCacheFolder(const QString &folder) {
    engine_.SetCacheFolder(folder);
    clipboard_->SetCacheFolder(folder);
}

// ---- the menu ---------------------------------------------------------------------------

// The menu items show their keys; the keys themselves are actions of the list that stay
// armed whatever the menu shows, and every handler checks what the selection allows.
QAction *FilePageOperations::AddItem(const QString &name, const QString &captionKey, const QKeySequence &keys,
                                     void (FilePageOperations::*handler)()) {
    // Without a caption key the text is just the tab and the key, as for the company folder item.
    QString caption = captionKey.isEmpty() ? QString() : GetText(captionKey);
    // Qt menus show the text after a tab in the shortcut column. The keys are only written there
    // and not set as the action's shortcut, because the same shortcut on this action and on the
    // key action below would be ambiguous and trigger neither.
    if (!keys.isEmpty())
        caption += QLatin1Char('\t') + keys.toString(QKeySequence::NativeText);
    auto *action = menu_->addAction(caption);
    action->setObjectName(name);
    // The flag is up just while the handler runs, so TargetNames() can tell a menu click from a
    // key. The key action below is connected to the handler directly and leaves the flag down.
    connect(action, &QAction::triggered, this, [this, handler] {
        fromMenu_ = true;
        (this->*handler)();
        fromMenu_ = false;
    });
    if (!keys.isEmpty()) {
        auto *key = new QAction(&list_);
        key->setObjectName(name + QStringLiteral("Key"));
        key->setShortcut(keys);
        // The key works while the focus is on the list or one of its child views; elsewhere in the
        // window the same keys keep their own meaning.
        key->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        list_.addAction(key);
        connect(key, &QAction::triggered, this, handler);
    }
    return action;
}

// A new item also needs its apply() line in MenuState(); without one it stays enabled and visible,
// as Qt creates actions.
void FilePageOperations::BuildMenu() {
    menu_ = new QMenu(&list_);
    menu_->setObjectName(QStringLiteral("pmFiles"));
    items_.open = AddItem(QStringLiteral("miOpen"), QStringLiteral("files.popup.open"), {},
                          &FilePageOperations::miOpenClick);
    items_.download = AddItem(QStringLiteral("miDownload"), QStringLiteral("files.popup.download"),
                              QKeySequence(Qt::CTRL | Qt::Key_D), &FilePageOperations::miDownloadClick);
    items_.stream = AddItem(QStringLiteral("miStream"), QStringLiteral("files.popup.stream"),
                            QKeySequence(Qt::CTRL | Qt::Key_S), &FilePageOperations::miStreamClick);
    items_.enqueue = AddItem(QStringLiteral("miEnqueue"), QStringLiteral("files.popup.enqueue"),
                             QKeySequence(Qt::ALT | Qt::Key_A), &FilePageOperations::miEnqueueClick);
    items_.mailTo = AddItem(QStringLiteral("miMailFilesTo"), QStringLiteral("files.popup.mailto"),
                            QKeySequence(Qt::CTRL | Qt::Key_M), &FilePageOperations::miMailFilesToClick);
    items_.sharing = AddItem(QStringLiteral("miSharing"), QStringLiteral("files.popup.folder.share"), {},
                             &FilePageOperations::miSharingClick);
    menu_->addSeparator();
    items_.upload = AddItem(QStringLiteral("miUpload"), QStringLiteral("files.popup.upload"),
                            QKeySequence(Qt::CTRL | Qt::Key_U), &FilePageOperations::miUploadClick);
    items_.refresh = AddItem(QStringLiteral("miRefresh"), QStringLiteral("refresh"), QKeySequence(Qt::Key_F5),
                             &FilePageOperations::miRefreshClick);
    items_.newFolder = AddItem(QStringLiteral("miNewDirectory"), QStringLiteral("files.popup.newdir"),
                               QKeySequence(Qt::Key_F7), &FilePageOperations::miNewDirectoryClick);
    // Never shown: reached by its key.
    items_.companyFolder =
        AddItem(QStringLiteral("miCompanyFolder"), QString(), QKeySequence(Qt::CTRL | Qt::Key_F),
                &FilePageOperations::miCompanyFolderClick);
    menu_->addSeparator();
    items_.cut = AddItem(QStringLiteral("miCut"), QStringLiteral("files.popup.cut"),
                         QKeySequence(Qt::CTRL | Qt::Key_X), &FilePageOperations::miCutClick);
    items_.copy = AddItem(QStringLiteral("miCopy"), QStringLiteral("files.popup.copy"),
                          QKeySequence(Qt::CTRL | Qt::Key_C), &FilePageOperations::miCopyClick);
    items_.paste = AddItem(QStringLiteral("miPaste"), QStringLiteral("files.popup.paste"),
                           QKeySequence(Qt::CTRL | Qt::Key_V), &FilePageOperations::miPasteClick);
    items_.selectAll = AddItem(QStringLiteral("miSelectAll"), QStringLiteral("files.popup.select"),
                               QKeySequence(Qt::CTRL | Qt::Key_A), &FilePageOperations::miSelectAllClick);
    menu_->addSeparator();
    items_.del = AddItem(QStringLiteral("miDelete"), QStringLiteral("files.popup.del"),
                         QKeySequence(Qt::Key_Delete), &FilePageOperations::miDeleteClick);
    items_.rename = AddItem(QStringLiteral("miRename"), QStringLiteral("files.popup.rename"),
                            QKeySequence(Qt::Key_F2), &FilePageOperations::miRenameClick);
    // Never shown: sign-out is reached by its key.
    menu_->addSeparator()->setVisible(false);
    items_.disconnect = AddItem(QStringLiteral("miDisconnect"), QStringLiteral("files.popup.disconnect"),
                                QKeySequence(Qt::CTRL | Qt::Key_E), &FilePageOperations::miDisconnectClick);

    // Both views are wired once, so switching between them needs no rewiring. The casts give the
    // two pointers the common type the braced list needs.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(&list_.ReportView()),
                                    static_cast<QAbstractItemView *>(&list_.ThumbnailListView())}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // For scroll areas Qt reports this position in viewport coordinates, so the viewport has
        // to map it; mapping through the view would be off by its frame and header.
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &position) { PopupMenu(view->viewport()->mapToGlobal(position)); });
    }
}

// Collects what the menu rules need to know about one selected name. A name the listing does not
// have still gives a result, with folder false.
MenuEntry FilePageOperations::EntryFacts(const QString &name) const {
    const FolderListing &listing = session_.Listing();
    MenuEntry facts;
    facts.name = name;
    facts.parent = name == FolderListing::kParentName;
    const std::optional<TFileFoundData> entry = listing.FindEntry(name);
    facts.folder = entry && entry->IsFolder();
    facts.company = listing.IsCompanyFolder(name);
    facts.shared = listing.IsShared(name);
    // The shared folder and the inbox are special at the top level only; a folder of the same name
    // deeper down counts as an ordinary one.
    facts.accountSharedFolder = name == FolderListing::kSharedFolderName && listing.AtHome();
    facts.sharedOrCompany = facts.shared || facts.company;
    facts.inboxAtHome = name == FolderListing::kInboxName && listing.AtHome();
    return facts;
}

// Computes the state of the menu from the session, the selection, the clipboard and the player,
// and sets it on the actions as well, although the method is const. Handlers call it again and go
// by the returned state, because a key can arrive long after the menu was last shown.
FileMenuState FilePageOperations::MenuState() const {
    MenuInputs inputs;
    inputs.connected = session_.IsSignedIn() && session_.Connected();
    for (const QString &name : list_.SelectedNames())
        inputs.selection << EntryFacts(name);
    inputs.writable = session_.WriteAllowed();
    inputs.streamOnly = session_.StreamOnly();
    inputs.buddy = session_.BuddyAccount();
    inputs.pasteOffered = clipboard_->PasteOffered();
    // The player may be missing, so the pointer is tested before it is asked.
    inputs.playerShown = navigator_.Player() && navigator_.Player()->PlayerShown();
    const FileMenuState state = ComputeFileMenuState(inputs);

    const auto apply = [](QAction *action, const MenuItemState &item) {
        action->setEnabled(item.enabled);
        action->setVisible(item.visible);
    };
    apply(items_.open, state.open);
    apply(items_.download, state.download);
    apply(items_.stream, state.stream);
    apply(items_.enqueue, state.enqueue);
    apply(items_.mailTo, state.mailTo);
    apply(items_.refresh, state.refresh);
    apply(items_.newFolder, state.newFolder);
    apply(items_.selectAll, state.selectAll);
    apply(items_.del, state.del);
    apply(items_.rename, state.rename);
    apply(items_.sharing, state.sharing);
    apply(items_.upload, state.upload);
    apply(items_.companyFolder, state.companyFolder);
    apply(items_.cut, state.cut);
    apply(items_.copy, state.copy);
    apply(items_.paste, state.paste);
    apply(items_.disconnect, state.disconnect);
    // An empty key leaves the caption as it is. Replacing the whole text loses no shortcut column
    // here, since the sharing item was created without keys.
    if (!state.sharingCaptionKey.isEmpty())
        items_.sharing->setText(GetText(state.sharingCaptionKey));
    // Open wins when both flags are set; with neither, the null pointer takes the default mark off
    // the menu.
    menu_->setDefaultAction(state.openIsDefault     ? items_.open
                            : state.streamIsDefault ? items_.stream
                                                    : nullptr);
    return state;
}

// popup() returns at once, so the selection can change before an item is clicked; that is why the
// names are kept. The item states are set first, so that the menu opens with them.
void FilePageOperations::PopupMenu(const QPoint &globalPosition) {
    const QStringList selected = list_.SelectedNames();
    if (!selected.isEmpty())
        rememberedSelection_ = selected;
    MenuState();
    menu_->popup(globalPosition);
}

// The selection; for a menu item, the one remembered when the menu opened if the list lost
// part of it meanwhile (a listing while the menu was open). A key always takes the
// selection the user sees.
QStringList FilePageOperations::TargetNames() const {
    // Only the counts are compared. With 3 names remembered and 1 still selected, a menu item gets
    // the 3; with 3 still selected it gets the live selection. A key gets the live selection in
    // both cases.
    const QStringList selected = list_.SelectedNames();
    return fromMenu_ && selected.size() < rememberedSelection_.size() ? rememberedSelection_ : selected;
}

// ---- the items --------------------------------------------------------------------------

bool FilePageOperations::StartsNow(void (FilePageOperations::*handler)()) {
    // The flag is copied now, because the menu action's lambda lowers fromMenu_ as soon as the
    // handler returns. A later run raises it again from the copy, so TargetNames() chooses by the
    // same rule as on the click.
    return pending_.StartsNow([this, handler, fromMenu = fromMenu_] {
        fromMenu_ = fromMenu;
        (this->*handler)();
        fromMenu_ = false;
    });
}

// Opens exactly one entry, taken from the live selection even when the menu started it.
// StartsNow() stands last in the condition, here as in the other handlers, so that a command the
// menu state forbids is not kept for later.
void FilePageOperations::miOpenClick() {
    const QStringList names = list_.SelectedNames();
    if (names.size() != 1 || !MenuState().open.Usable() || !StartsNow(&FilePageOperations::miOpenClick))
        return;
    // The name is looked up afresh, and an entry the listing no longer has ends the command
    // quietly.
    const std::optional<TFileFoundData> entry = session_.Listing().FindEntry(names.first());
    if (!entry)
        return;
    // The parent entry is recognised by name, so it is entered like a folder whatever IsFolder()
    // says. A true QuotaCheck() means stop; it is asked for files only, so moving between folders
    // does not depend on the quota.
    if (entry->IsFolder() || entry->Name() == FolderListing::kParentName)
        navigator_.ActivateEntry(&*entry);
    else if (!session_.QuotaCheck())
        opener_.OpenRemoteFile(entry->Name(), entry->Name());
}

// The names are fixed before the folder dialog opens, so a listing that finishes meanwhile does
// not change what is downloaded. The quota is asked last, once everything else allows the
// download; no folder chosen ends the command.
void FilePageOperations::miDownloadClick() {
    const QStringList names = TargetNames();
    if (names.isEmpty() || !MenuState().download.enabled ||
        !StartsNow(&FilePageOperations::miDownloadClick) || session_.QuotaCheck())
        return;
    const std::optional<QString> folder = CurrentPrompts().ChooseFolder();
    if (!folder)
        return;
    transfers_.QueueDownloads(names, *folder);
}

void FilePageOperations::miStreamClick() {
    HandToPlayer(false, &FilePageOperations::miStreamClick);
}

void FilePageOperations::miEnqueueClick() {
    HandToPlayer(true, &FilePageOperations::miEnqueueClick);
}

// Shared by streaming and enqueuing. The caller passes its own handler, so a put-off run repeats
// the right one of the two commands.
void FilePageOperations::HandToPlayer(bool enqueue, void (FilePageOperations::*handler)()) {
    const QStringList names = TargetNames();
    const FileMenuState state = MenuState();
    PlayerLink *player = navigator_.Player();
    if (!player || names.isEmpty() || !(enqueue ? state.enqueue : state.stream).Usable() ||
        !StartsNow(handler))
        return;
    // The player gets each name with a folder flag. The parent entry and names gone from the
    // listing are left out: the parent, a file and a folder selected together give two entries,
    // the file with false and the folder with true.
    QList<SelectedEntry> selection;
    for (const QString &name : names) {
        const std::optional<TFileFoundData> entry = session_.Listing().FindEntry(name);
        if (entry && name != FolderListing::kParentName)
            selection.append({name, entry->IsFolder()});
    }
    player->BuildPlaylist(selection, enqueue);
}

void FilePageOperations::miMailFilesToClick() {
    const QStringList names = TargetNames();
    if (names.isEmpty() || !MenuState().mailTo.Usable() ||
        !StartsNow(&FilePageOperations::miMailFilesToClick) || session_.QuotaCheck())
        return;
    // The dialog runs its own event loop, so the list may change under it; the links are made for
    // the names taken before it opened. Anything but acceptance sends nothing.
    TdlgMailLink dialog(dialogParent_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const MailLinkOutcome outcome =
        MailLinkJob(session_, uploads_).SendLinks(dialog.Recipients(), dialog.Message(), names);
    ReportMailLinks(outcome);
}

// Sharing works on one entry of the live selection. If the listing has lost that entry by now,
// nothing opens.
void FilePageOperations::miSharingClick() {
    const QStringList names = list_.SelectedNames();
    if (names.size() != 1 || !MenuState().sharing.Usable() || !StartsNow(&FilePageOperations::miSharingClick))
        return;
    if (const std::optional<TFileFoundData> entry = session_.Listing().FindEntry(names.first()))
        sharing_->miSharingClick(*entry);
}

// Needs no selected entry: the chosen files go to the current folder even when a folder is
// selected. A drop can aim at a folder entry instead, see DropFiles().
void FilePageOperations::miUploadClick() {
    if (!MenuState().upload.Usable() || !StartsNow(&FilePageOperations::miUploadClick))
        return;
    transfers_.QueueUploads(CurrentPrompts().ChooseFiles(), session_.GetCurrentFolder());
}

// The new folder is selected later, by the newFolderListed connection made in the constructor.
void FilePageOperations::miNewDirectoryClick() {
    if (MenuState().newFolder.enabled && StartsNow(&FilePageOperations::miNewDirectoryClick))
        changes_.MakeNewDirectory();
}

void FilePageOperations::miCompanyFolderClick() {
    if (MenuState().companyFolder.enabled && StartsNow(&FilePageOperations::miCompanyFolderClick))
        CreateCompanyFolder(session_);
}

// Goes to the navigator without StartsNow(), so a refresh is not put off here behind pending work.
void FilePageOperations::miRefreshClick() {
    if (MenuState().refresh.enabled)
        navigator_.ActionRefreshDir();
}

void FilePageOperations::miCutClick() {
    const QStringList names = TargetNames();
    // True when TargetNames() fell back on the names remembered by the menu. It has to be worked
    // out before Cut(), since the new listing changes the selection it compares with.
    const bool remembered = names != list_.SelectedNames();
    if (names.isEmpty() || !MenuState().cut.Usable() || !StartsNow(&FilePageOperations::miCutClick))
        return;
    clipboard_->Cut(names, remembered);
    list_.SelectEntries(names); // the listing that shows the marks dropped the selection
}

void FilePageOperations::miCopyClick() {
    const QStringList names = TargetNames();
    if (names.isEmpty() || !MenuState().copy.Usable() || !StartsNow(&FilePageOperations::miCopyClick))
        return;
    clipboard_->Copy(names);
    // With nothing remembered the live selection can never be the smaller one, so TargetNames()
    // returns it until PopupMenu() stores names again.
    rememberedSelection_.clear();
}

void FilePageOperations::miPasteClick() {
    if (MenuState().paste.enabled && StartsNow(&FilePageOperations::miPasteClick))
        clipboard_->Paste();
}

void FilePageOperations::miSelectAllClick() {
    if (!MenuState().selectAll.enabled)
        return;
    // The rows are collected first and selected in one call, so the selection changes once and not
    // row by row. The parent entry and "." are passed over, which keeps them out of a following
    // delete or download: a list of the parent and 4 files ends with 4 rows selected.
    QAbstractItemView &view = list_.CurrentView();
    const QAbstractItemModel *model = view.model();
    QItemSelection rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const QString name = index.data(EntryListModel::NameRole).toString();
        if (name != FolderListing::kParentName && name != QStringLiteral("."))
            rows.select(index, index);
    }
    // ClearAndSelect also drops a parent entry that was selected before; Rows widens each column 0
    // index to its full row.
    view.selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// RefuseWhileTransferred() answers true to stop the command. It comes after StartsNow(), so a
// put-off delete asks it when it really runs, about the transfers of that moment.
void FilePageOperations::miDeleteClick() {
    const QStringList names = TargetNames();
    if (!names.isEmpty() && MenuState().del.enabled && StartsNow(&FilePageOperations::miDeleteClick) &&
        !transfers_.RefuseWhileTransferred(names))
        changes_.DeleteEntries(names);
}

// Takes one name from the live selection, so a menu click does not rename a remembered entry that
// is no longer selected.
void FilePageOperations::miRenameClick() {
    const QStringList names = list_.SelectedNames();
    if (names.size() == 1 && MenuState().rename.enabled && StartsNow(&FilePageOperations::miRenameClick) &&
        !transfers_.RefuseWhileTransferred(names))
        changes_.RenameSelected(names.first());
}

void FilePageOperations::miDisconnectClick() {
    if (MenuState().disconnect.enabled)
        emit logoutRequested();
}

// ---- drops from other programs ----------------------------------------------------------

void FilePageOperations::WireDrops(TDropFileTarget &dropTarget) {
    // Three kinds of drop arrive here: file paths from other programs, drags of this list onto
    // itself, and drags from another window of this program. This handler answers while a drag is
    // still moving; the connections below act on the drop.
    dropTarget.SetDragOverHandler(
        [this](const QPoint &position, Qt::DropActions, Qt::DropAction) { return DragOver(position); });
    // An empty name takes the highlight off the folder entry.
    connect(&dropTarget, &TDropFileTarget::leave, this, [this] { list_.SetDropTarget(QString()); });
    connect(&session_, &StorageSession::dropHighlightReset, this, [this] { list_.SetDropTarget(QString()); });
    connect(&dropTarget, &TDropFileTarget::drop, this,
            [this](const QStringList &paths, const QPoint &position, Qt::DropAction) {
                // The entry is resolved at once and kept by name, because the position means
                // nothing any more if the list changes before a put-off drop runs.
                const QString folderEntry = FolderEntryAt(position);
                list_.SetDropTarget(QString());
                list_.setFocus();
                const auto drop = [this, paths, folderEntry] { DropFiles(paths, folderEntry); };
                if (pending_.StartsNow(drop))
                    drop();
            });
    // Our drags say so by a format of our own: the stand-in for asking whether the window
    // under the cursor belongs to this program.
    dropTarget.SetWindowFormat(kWindowDragMimeType);
    // Goes to drag_ directly; unlike the other two kinds, it is not passed through pending_ here.
    connect(&dropTarget, &TDropFileTarget::ownDrop, this,
            [this](const QPoint &position, Qt::DropAction) { drag_->DroppedOnOwn(position); });
    connect(&dropTarget, &TDropFileTarget::windowDrop, this,
            [this](const QByteArray &owner, const QPoint &position, Qt::DropAction) {
                if (owner.isEmpty())
                    return; // the other window refused (a stream-only folder)
                // Resolved before the timer for the same reason as above: the timer's lambda
                // carries the entry's name, not the position.
                const QString folderEntry = FolderEntryAt(position);
                list_.SetDropTarget(QString());
                list_.setFocus();
                // After the drag has ended: the other window waits for the drop's answer.
                QTimer::singleShot(0, this, [this, folderEntry, owner = QString::fromUtf8(owner)] {
                    const auto drop = [this, folderEntry, owner] {
                        clipboard_->DropFromAnotherWindow(folderEntry, owner);
                    };
                    if (pending_.StartsNow(drop))
                        drop();
                });
            });
}

// Dropped files go up as transfers into the folder (or the folder entry they fell on).
void FilePageOperations::DropFiles(const QStringList &paths, const QString &folderEntry) {
    // The checks answer in opposite senses: a true QuotaCheck() stops the drop, a false
    // FreeSpaceCheck() does.
    if (!transfers_.AcceptsUploads() || session_.QuotaCheck() || !session_.FreeSpaceCheck())
        return;
    QString folder = session_.GetCurrentFolder();
    if (!folderEntry.isEmpty()) {
        if (folderEntry == FolderListing::kParentName) {
            // Cuts the last part off the path: "/a/b" has its last slash at 2 and gives "/a". For
            // "/a" the slash is at 0, and for a path without one the result is -1; both give "/",
            // where left() would leave an empty path or the whole one.
            const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
            folder = slash <= 0 ? QStringLiteral("/") : folder.left(slash);
        } else {
            folder += QLatin1Char('/') + folderEntry;
        }
    }
    transfers_.QueueDrop(paths, folder);
}

// Gives the name of the folder or parent entry under the position. A file or empty space gives an
// empty string, which DropFiles() takes as the current folder.
QString FilePageOperations::FolderEntryAt(const QPoint &position) const {
    const std::optional<TFileFoundData> entry = list_.EntryAt(list_.CurrentView().indexAt(position));
    const bool onFolder = entry && (entry->IsFolder() || entry->Name() == FolderListing::kParentName);
    return onFolder ? entry->Name() : QString();
}

Qt::DropAction FilePageOperations::DragOver(const QPoint &position) {
    // A drop while only background work runs waits for its end; other work refuses it.
    if (!transfers_.AcceptsUploads() ||
        session_.MayStartOperation() == StorageSession::OperationGate::Refused) {
        // The highlight may still be on from an earlier move, so refusing has to clear it too.
        list_.SetDropTarget(QString());
        return Qt::IgnoreAction;
    }
    // Drags of this program's own list follow the rules of drag_, but only after passing the
    // refusal above.
    if (dropTarget_.DragFromControls())
        return drag_->DragOverOwn(position);
    // Only the shown view takes drops; the position is in its viewport's coordinates.
    const std::optional<TFileFoundData> entry = list_.EntryAt(list_.CurrentView().indexAt(position));
    const bool onFolder = entry && (entry->IsFolder() || entry->Name() == FolderListing::kParentName);
    // Uses the same test as FolderEntryAt(), so the highlighted entry is the one the drop will go
    // into; the two have to change together.
    list_.SetDropTarget(onFolder ? entry->Name() : QString());
    // The answer is copy whatever the source proposes, so the other program has no cause to remove
    // its files.
    return Qt::CopyAction;
}
