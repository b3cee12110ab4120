#include "core/files/file_menu_rules.h"

FileMenuState ComputeFileMenuState(const MenuInputs &in) {
    FileMenuState state;
    const qsizetype selected = in.selection.size();
    const bool onlyParent = selected == 1 && in.selection.first().parent;

    if (in.connected && !onlyParent) {
        state.open = {!in.streamOnly || in.selection.value(0).folder, selected == 1};
        state.rename = {in.writable, selected == 1};
        state.del.enabled = selected > 0 && in.writable;
        state.download = {!in.streamOnly, selected > 0 && !in.streamOnly};
        state.upload = {in.writable, false};
        state.newFolder.enabled = in.writable;
        state.selectAll.enabled = true;
        state.refresh.enabled = true;
        for (const MenuEntry &entry : in.selection) {
            if (entry.inboxAtHome || entry.sharedOrCompany) {
                state.rename.enabled = false;
                state.del.enabled = false;
            }
            if (entry.accountSharedFolder) {
                state.sharing.enabled = true;
                state.sharingCaptionKey = QStringLiteral("files.popup.sharedfolderpassword");
            } else if (entry.folder && !entry.parent && !entry.company) {
                state.sharing.enabled = true;
                state.sharingCaptionKey = entry.shared ? QStringLiteral("files.popup.folder.changeShare")
                                                       : QStringLiteral("files.popup.folder.share");
            }
        }
    } else {
        state.upload.visible = false;
    }
    state.del.visible = state.del.enabled;
    state.sharing.visible = state.sharing.enabled && !in.buddy;
    state.openIsDefault = state.open.visible;
    if (selected > 1) {
        state.newFolder.enabled = false;
        state.rename.enabled = false;
        state.refresh.enabled = false;
        state.sharing.enabled = false;
    }
    return state;
}
