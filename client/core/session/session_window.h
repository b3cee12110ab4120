#pragma once

#include <QString>

// What the storage session needs of the main window. The window overrides what it shows;
// a window-less process (and the tests) use or record these calls.
class SessionWindow {
public:
    virtual ~SessionWindow() = default;

    // Status line, path label, pages and cursor.
    virtual void SetStatusText(const QString &) {}
    virtual void SetPathLabel(const QString &) {}
    virtual void SelectPage(int) {}
    virtual int ShownPage() const { return 0; }
    virtual void SetBusyCursor(bool) {}
    virtual void UpdatePages() {}
    virtual void ClearProgressBar() {}
    // Transfers: the progress timer (status line and bar once a second), the bar drawn for
    // a count of a total (the delete passes count entries), and the controls a transfer
    // locks (the file list, its toolbar, the Files, Mail and Search buttons).
    virtual void StartProgress() {}
    virtual void StopProgress() {}
    virtual void DrawProgress(qint64 /*count*/, qint64 /*total*/) {}
    virtual void SetFileControlsEnabled(bool) {}
    virtual void SetMailIndicator(bool) {}

    // Welcome page, help panel, search page, player.
    virtual void ClearPasswordField() {}
    virtual void ResetWelcomePage() {}
    virtual void FocusUserName() {}
    virtual void ResetSearchPage() {}
    virtual void ReloadHelpIfOpen() {}
    virtual void CloseHelpPanel() {}
    virtual void ResetHelpPanel() {}
    virtual void ClosePlayer() {}
    virtual void DisableThumbnailView() {}

    // A batch update of the file list: painting held back, nothing else. Both a listing and
    // the keep-alive tick use it; what only a listing does afterwards (sort, enable, focus,
    // cut marks, thumbnails) hangs on the session's listingFinished signal, so the tick never
    // moves the focus.
    virtual void BeginListUpdate() {}
    virtual void EndListUpdate() {}

    // The keep-alive asks whether an idle folder check is due (pointer outside the file
    // list, or no selection and the pointer moved since the last tick).
    virtual bool IdleFolderCheckWanted() { return true; }
    // Edit monitors and their pending saves.
    virtual int ActiveMonitorCount() const { return 0; }
    virtual bool HasPendingSaves() const { return false; }
    virtual void RunPendingSavePass() {}
    virtual void RunFinishedFilesPass() {}

    virtual bool IsOpenMode() const { return false; }
    // The exit routine (disconnect, stop the relay when last, end the program).
    virtual void ExitProgram() {}
};
