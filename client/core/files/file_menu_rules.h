#pragma once

#include <QList>
#include <QString>

// What the file list's context menu offers for a selection: which items are shown and
// usable, which one is the default, and how the sharing item reads.

struct MenuEntry {
    QString name;
    bool folder = false;
    bool parent = false;          // the ".." entry
    bool inboxAtHome = false;     // the mailbox in the home folder
    bool sharedOrCompany = false; // a shared folder or a company folder
    bool company = false;
    bool accountSharedFolder = false; // the account's own shared folder (home)
    bool shared = false;              // among the shared names
};

struct MenuInputs {
    bool connected = false;
    QList<MenuEntry> selection;
    bool writable = true;
    bool streamOnly = false;
    bool buddy = false;
    // The clipboard holds files, a copy, or a cut this window made.
    bool pasteOffered = false;
    bool playerShown = false;
};

struct MenuItemState {
    bool enabled = false;
    bool visible = true;
    bool Usable() const { return enabled && visible; }
};

struct FileMenuState {
    MenuItemState open, download, stream, enqueue, mailTo, sharing;
    MenuItemState upload, refresh, newFolder, companyFolder;
    MenuItemState cut, copy, paste, selectAll;
    MenuItemState del, rename, disconnect;
    bool openIsDefault = false;
    bool streamIsDefault = false;
    QString sharingCaptionKey;
};

FileMenuState ComputeFileMenuState(const MenuInputs &inputs);
