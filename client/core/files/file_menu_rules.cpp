/*
 * Turns facts about the connection, the folder and the selected entries into the state of the
 * context menu items, without touching anything else. ComputeFileMenuState sets the enabled flags
 * first, lets ApplySelectionRules adjust them entry by entry, and derives visibility from the
 * outcome. That order matters: a flag cleared before the visibility step hides its item, while one
 * cleared after it only greys the item out.
 */
#include "core/files/file_menu_rules.h"

namespace {

bool IsMp3(const MenuEntry &entry) {
    return !entry.folder && entry.name.endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive);
}

// The rules that depend on what is selected, item by item in list order.
void ApplySelectionRules(const MenuInputs &in, FileMenuState &state) {
    // Reading the first entry needs a non-empty selection, which the caller checks before calling.
    const MenuEntry &first = in.selection.first();
    state.mailTo.enabled = !in.buddy && !first.folder;
    for (const MenuEntry &entry : in.selection) {
        if (IsMp3(entry) || entry.folder) {
            state.stream.enabled = true;
            // Each matching entry overwrites this, so the last one decides: an mp3 followed by a
            // folder gives false, a folder followed by an mp3 gives true.
            state.streamIsDefault = !entry.folder;
        }
        // Has to follow the stream rule, because an inbox entry that is a folder has just switched
        // streaming on.
        if (entry.inboxAtHome) {
            state.rename.enabled = false;
            state.stream.enabled = false;
            state.cut.enabled = false;
            state.del.enabled = false;
        }
        if (entry.sharedOrCompany) {
            state.cut.enabled = false;
            state.del.enabled = false;
            state.rename.enabled = false;
        }
        // Tested first so that the account's own shared folder gets the password caption even
        // though it may also be a plain folder.
        if (entry.accountSharedFolder) {
            state.sharing.enabled = true;
            state.sharingCaptionKey = QStringLiteral("files.popup.sharedfolderpassword");
        } else if (entry.folder && !entry.parent && !entry.company) {
            state.sharing.enabled = true;
            state.sharingCaptionKey = entry.shared ? QStringLiteral("files.popup.folder.changeShare")
                                                   : QStringLiteral("files.popup.folder.share");
        }
    }
}

} // namespace

FileMenuState ComputeFileMenuState(const MenuInputs &in) {
    FileMenuState state;
    const qsizetype selected = in.selection.size();
    const bool any = selected > 0;
    const bool onlyParent = selected == 1 && in.selection.first().parent;

    // The company folder item is never shown; its key works whenever the session is up.
    state.companyFolder = {in.connected, false};
    state.enqueue.enabled = true;
    state.disconnect.visible = false;
    if (in.connected && !onlyParent) {
        // value(0) gives a default entry when nothing is selected, where first() would need one to
        // exist.
        state.open = {!in.streamOnly || in.selection.value(0).folder, selected == 1};
        state.rename = {in.writable, selected == 1};
        state.del.enabled = any && in.writable;
        state.cut.enabled = any && in.writable;
        state.copy.enabled = any && !in.streamOnly;
        state.download = {!in.streamOnly, any && !in.streamOnly};
        state.upload.enabled = in.writable;
        state.newFolder.enabled = in.writable;
        state.disconnect.enabled = true;
        state.selectAll.enabled = true;
        state.refresh.enabled = true;
        state.paste.enabled = in.pasteOffered;
        if (any)
            ApplySelectionRules(in, state);
    }

    state.stream.visible = state.stream.enabled;
    state.enqueue.visible = state.stream.visible && in.playerShown;
    state.sharing.visible = state.sharing.enabled && !in.buddy;
    state.openIsDefault = state.open.visible && !state.streamIsDefault;
    state.mailTo.visible = state.mailTo.enabled;
    state.del.visible = state.del.enabled;
    state.cut.visible = state.cut.enabled;
    state.copy.visible = state.copy.enabled;
    // Runs after visibility was derived, so with two folders selected the sharing item can still
    // be shown, but greyed out.
    if (selected > 1) {
        state.newFolder.enabled = false;
        state.rename.enabled = false;
        state.refresh.enabled = false;
        state.sharing.enabled = false;
    }
    return state;
}
