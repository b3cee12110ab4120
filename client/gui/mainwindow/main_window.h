#pragma once

#include "core/session/session_window.h"
#include "core/util/process_services.h"

#include <QRect>
#include <QWidget>
#include <functional>

class FileListWidget;
class FileNavigator;
class FilePageOperations;
class QAction;
class QLabel;
class TDropFileTarget;
class TESimageFM;
class TSkinImage;
class TStorageSession;
class TWelcomeFrame;
class TZpLabel;
class TfrmHelp;
class TransferProgress;
class TransferProgressBar;

// The main window: a borderless window framed by skin pictures around one page at a time
// (the welcome page before sign-in, the file page after it). It owns the session and wires
// the pages, the help panel and the session together; what each part does lives in its own
// class. Moving goes by the border pictures and labels, sizing by the grip, maximising by the
// window's own rule (the work area less the help panel's strip).
class TfrmVYX : public QWidget, public SessionWindow {
    Q_OBJECT
public:
    enum Page { NoPage = 0, FilesPage = 2, SearchPage = 4 };

    explicit TfrmVYX(int relayPort = kDefaultRelayPort, QWidget *parent = nullptr);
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

    bool IsPage(int page) const { return page_ == page; }
    bool Maximised() const { return maximised_; }
    bool HelpShown() const { return helpShown_; }
    void SetOpenMode(bool on) { openMode_ = on; }

    void imgMaximizeClick();
    void imgMinimiseClick();
    void imgHelpClick();
    void imgHelpCloseClick();
    void ActionShowVersionNumber();
    void Logout();

    TStorageSession &Session() { return *session_; }
    FileNavigator &Navigator() { return *navigator_; }
    FileListWidget &FileList() { return *fileList_; }
    FilePageOperations &Operations() { return *operations_; }
    TWelcomeFrame &Welcome() { return *welcome_; }
    TDropFileTarget &DropTarget() { return *dropTarget_; }
    TZpLabel &StatusLabel() { return *lblStatus_; }
    TZpLabel &PathLabel() { return *lblPath_; }
    TESimageFM &Button(const QString &objectName) const;

    // SessionWindow.
    void SetStatusText(const QString &text) override;
    void SetPathLabel(const QString &text) override;
    void SelectPage(int page) override;
    int ShownPage() const override { return page_; }
    void SetBusyCursor(bool on) override;
    void UpdatePages() override;
    void ClearProgressBar() override;
    void StartProgress() override;
    void StopProgress() override;
    void DrawProgress(qint64 count, qint64 total) override;
    void SetFileControlsEnabled(bool on) override;
    void SetMailIndicator(bool shown) override;
    void ClearPasswordField() override;
    void ResetWelcomePage() override;
    void FocusUserName() override;
    void ReloadHelpIfOpen() override;
    void CloseHelpPanel() override;
    void ResetHelpPanel() override;
    void DisableThumbnailView() override;
    void BeginListUpdate() override;
    void EndListUpdate() override;
    bool IdleFolderCheckWanted() override;
    bool IsOpenMode() const override { return openMode_; }
    void ExitProgram() override { emit exitRequested(); }

signals:
    // The close button, the window's close event and the task bar's "Close".
    void closeRequested();
    // The session ends the program (lost connection, failed sign-in in open mode).
    void exitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildFrame();
    void BuildPages();
    void CreateActions();
    TSkinImage *Image(QWidget *parent, const QString &name, bool stretch = false);
    TESimageFM *NewButton(QWidget *parent, const QString &name);
    void StartMove(const QPoint &globalPosition);
    void StartResize(const QPoint &globalPosition);
    void UpdateMask();
    void OnLoginRequested(const QString &userName, const QString &password);
    QRect WorkArea() const;
    int HelpWidth() const;

    TStorageSession *session_;
    FileNavigator *navigator_ = nullptr;
    TransferProgress *progress_ = nullptr;
    FilePageOperations *operations_ = nullptr;
    TDropFileTarget *dropTarget_ = nullptr;
    TfrmHelp *help_ = nullptr;

    // Frame.
    QWidget *pnlTop_ = nullptr, *pnlTopRight_ = nullptr, *pnlRight_ = nullptr, *pnlBottom_ = nullptr;
    QWidget *pnlBottomLeft_ = nullptr, *pnlBottomMiddle_ = nullptr, *pnlBottomRight_ = nullptr;
    QWidget *pnlLeft_ = nullptr, *pnlCenter_ = nullptr, *pnlCenterTop_ = nullptr;
    TSkinImage *imgTopLeft_ = nullptr, *imgTopMiddle_ = nullptr, *imgTopRight_ = nullptr;
    TSkinImage *imgRightTop_ = nullptr, *imgRightMiddle_ = nullptr, *imgRightBottom_ = nullptr;
    TSkinImage *imgLeftTop_ = nullptr, *imgLeftMiddle_ = nullptr, *imgLeftBottom_ = nullptr;
    TSkinImage *imgBottomLeft_ = nullptr, *imgBottomMiddle_ = nullptr, *imgBottomRight_ = nullptr;
    TSkinImage *imgCenterTop_ = nullptr, *imgResize_ = nullptr;
    TESimageFM *imgMinimise_ = nullptr, *imgMaximize_ = nullptr, *imgRestore_ = nullptr, *imgClose_ = nullptr;
    TESimageFM *imgFiles_ = nullptr, *imgMail_ = nullptr, *imgMailGotMail_ = nullptr, *imgSearch_ = nullptr;
    TESimageFM *imgHelp_ = nullptr;
    TZpLabel *lblStatus_ = nullptr, *lblPath_ = nullptr;
    QLabel *lblBusyAnimation_ = nullptr;
    TransferProgressBar *imgProgress_ = nullptr;

    // Pages.
    QWidget *pnlFiles_ = nullptr, *pnlFilesToolbar_ = nullptr;
    FileListWidget *fileList_ = nullptr;
    TWelcomeFrame *welcome_ = nullptr;

    QAction *actionLogout_ = nullptr, *actionNewWindow_ = nullptr;
    QAction *actionHomeDir_ = nullptr, *actionParentDir_ = nullptr, *actionRefreshDir_ = nullptr;

    std::function<QRect()> workAreaSource_;
    int page_ = NoPage;
    bool maximised_ = false;
    QRect savedBounds_;
    bool helpShown_ = false;
    bool openMode_ = false;
    bool busyCursor_ = false;
    QPoint lastTickCursor_;
    // A move or resize by mouse events where the platform has no system move.
    enum class Drag { None, Move, Resize } drag_ = Drag::None;
    QPoint dragOrigin_;
    QRect dragStartGeometry_;
};
