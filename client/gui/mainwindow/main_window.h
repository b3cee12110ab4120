#pragma once

#include "core/session/session_activity.h"
#include "core/session/session_page.h"
#include "core/session/session_window.h"

#include <QRect>
#include <QWidget>
#include <functional>

struct ClientEngine;
class FileListWidget;
class FileNavigator;
class FilePage;
class FilePageOperations;
class FramelessWindow;
class PendingOperation;
class QLabel;
class RememberMeFlow;
class QStackedWidget;
class TDropFileTarget;
class TESimageFM;
class SkinImage;
class StorageSession;
class TWelcomeFrame;
class TZpLabel;
class TSearchFrame;
class StorageMailbox;
class TfrmHelp;
class TransferProgress;
class TransferPage;
class TransferProgressBar;
class TransferSource;

// The main window: a borderless window framed by skin pictures around one page at a time
// (the welcome page before sign-in, the file page or the search page after it). It shows what the session
// announces and answers the session's one question; the application object owns the
// engine and hands it over. What each part does lives in its own class. Moving goes by the border pictures
// and labels, sizing by the grip, maximising by the window's own rule (the work area less the help panel's
// strip).
class TfrmVYX : public QWidget, public SessionWindow {
    Q_OBJECT
public:
    explicit TfrmVYX(ClientEngine &engine, QWidget *parent = nullptr);
    ~TfrmVYX() override;

    // The one-time layout from the view table.
    void ImplementUISettings();
    // The help panel is created after this window and attached here.
    void AttachHelpWindow(TfrmHelp *help);
    // Where the window may lie (layout, maximising, help); the screen's available area
    // unless another source is given (a desktop that reserves more than the screen says).
    void SetWorkAreaSource(std::function<QRect()> source) { workAreaSource_ = std::move(source); }
    // Downloads, opens and thumbnails go below the cache folder (known once the
    // configuration is read).
    void SetCacheFolder(const QString &folder);
    // The transfers of this window's session: their page, the side button that shows it, the
    // bar of the running ones and the desktop notice of those that end unseen. Without a
    // source the window has no transfer page.
    void AttachTransfers(TransferSource &source);

    bool Maximised() const { return maximised_; }
    bool HelpShown() const { return helpShown_; }

    void imgMaximizeClick();
    void imgMinimiseClick();
    void imgHelpClick();
    void imgHelpCloseClick();
    void imgSearchClick();
    void imgMailClick();
    void imgFilesClick();
    void imgTransfersClick();
    // Ctrl+T: the transfer page, or back to the file page from it.
    void ActionTransfers();
    // F3: the search page, or back to the file page from an idle search page.
    void ActionSearch();
    void ActionShowVersionNumber();
    void Logout();

    StorageSession &Session() { return session_; }
    FileNavigator &Navigator() { return navigator_; }
    FilePage &Files() { return *filePage_; }
    FileListWidget &FileList();
    FilePageOperations &Operations();
    TDropFileTarget &DropTarget();
    TWelcomeFrame &Welcome() { return *welcome_; }
    RememberMeFlow &RememberMe() { return *rememberMe_; }
    // The program's start signs in with a remembered password, if there is one.
    void StartRememberedSignIn();
    TSearchFrame &Search() { return *searchFrame_; }
    TransferPage *Transfers() { return transferPage_; }
    TZpLabel &StatusLabel() { return *lblStatus_; }
    TZpLabel &PathLabel() { return *lblPath_; }
    TESimageFM &Button(const QString &objectName) const;

    // What the session announces and what it is doing, shown.
    void SetStatusText(const QString &text);
    void SetPathLabel(const QString &text);
    void SelectPage(SessionPage page);
    SessionPage ShownPage() const;
    void SetBusyCursor(bool on);
    void UpdatePages();
    void SetFileControlsEnabled(bool on);
    void SetMailIndicator(bool shown);
    void CloseHelpPanel();

    // SessionWindow.
    bool IdleFolderCheckWanted() override;

signals:
    // The close button, the window's close event and the task bar's "Close".
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildFrame();
    void BuildPages(ClientEngine &engine);
    void ListenToSession();
    void OnSignedOut();
    void CreateActions();
    SkinImage *Image(QWidget *parent, const QString &name, bool stretch = false);
    TESimageFM *NewButton(QWidget *parent, const QString &name);
    // The session's running activity on the window's bar.
    void DrawActivity(const SessionActivity::Progress &running);
    // No work of the window's session runs or is drawn: the transfers may show.
    bool SessionIdle() const;
    // The running transfers of the source together on the window's bar and in the status line,
    // while the window's own session is idle.
    void ShowTransferTotals();
    // The session's last text, or the running transfers' while the session is idle.
    void ShowStatusLine();
    void OnLoginRequested(const QString &userName, const QString &password);
    QRect WorkArea() const;
    int HelpWidth() const;

    StorageSession &session_;
    FileNavigator &navigator_;
    TransferProgress &progress_;
    StorageMailbox &mailbox_;
    PendingOperation &pendingPage_; // a side button pressed during background work
    TfrmHelp *help_ = nullptr;
    FramelessWindow *frame_ = nullptr;

    // Frame.
    QWidget *pnlTop_ = nullptr, *pnlTopRight_ = nullptr, *pnlRight_ = nullptr, *pnlBottom_ = nullptr;
    QWidget *pnlBottomLeft_ = nullptr, *pnlBottomMiddle_ = nullptr, *pnlBottomRight_ = nullptr;
    QWidget *pnlLeft_ = nullptr, *pnlCenter_ = nullptr, *pnlCenterTop_ = nullptr;
    SkinImage *imgTopLeft_ = nullptr, *imgTopMiddle_ = nullptr, *imgTopRight_ = nullptr;
    SkinImage *imgRightTop_ = nullptr, *imgRightMiddle_ = nullptr, *imgRightBottom_ = nullptr;
    SkinImage *imgLeftTop_ = nullptr, *imgLeftMiddle_ = nullptr, *imgLeftBottom_ = nullptr;
    SkinImage *imgBottomLeft_ = nullptr, *imgBottomMiddle_ = nullptr, *imgBottomRight_ = nullptr;
    SkinImage *imgCenterTop_ = nullptr, *imgResize_ = nullptr;
    TESimageFM *imgMinimise_ = nullptr, *imgMaximize_ = nullptr, *imgRestore_ = nullptr, *imgClose_ = nullptr;
    TESimageFM *imgFiles_ = nullptr, *imgMail_ = nullptr, *imgMailGotMail_ = nullptr, *imgSearch_ = nullptr;
    TESimageFM *imgTransfers_ = nullptr;
    TESimageFM *imgHelp_ = nullptr;
    TZpLabel *lblStatus_ = nullptr, *lblPath_ = nullptr;
    QLabel *lblBusyAnimation_ = nullptr;
    TransferProgressBar *imgProgress_ = nullptr;

    // Pages: one shown at a time. The blank page stands for none.
    QStackedWidget *pages_ = nullptr;
    TWelcomeFrame *welcome_ = nullptr;
    RememberMeFlow *rememberMe_ = nullptr;
    FilePage *filePage_ = nullptr;
    TSearchFrame *searchFrame_ = nullptr;
    TransferPage *transferPage_ = nullptr;
    QWidget *pnlNoPage_ = nullptr;
    bool laidOut_ = false;

    std::function<QRect()> workAreaSource_;
    bool maximised_ = false;
    QRect savedBounds_;
    bool helpShown_ = false;
    bool busyCursor_ = false;
    QString sessionStatus_; // the last text the session or its work announced
    QPoint lastTickCursor_;
};
