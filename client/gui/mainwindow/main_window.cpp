#include "gui/mainwindow/main_window.h"

#include "core/files/file_navigator.h"
#include "core/files/transfer_progress.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/message_box.h"
#include "core/util/tables.h"
#include "gui/common/drop_file_target.h"
#include "gui/filepage/file_list_view.h"
#include "gui/filepage/file_list_widget.h"
#include "gui/filepage/file_page_operations.h"
#include "gui/filepage/transfer_progress_bar.h"
#include "gui/help/help_window.h"
#include "gui/help/welcome_frame.h"
#include "gui/skin/image_button.h"
#include "gui/skin/short_label.h"
#include "gui/skin/skin_image.h"
#include "gui/skin/skin_pictures.h"
#include "gui/skin/view_appliers.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTransform>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QWidget *Panel(QWidget *parent, const QString &name) {
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    return panel;
}

QBoxLayout *Bare(QBoxLayout *layout) {
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

TfrmVYX::TfrmVYX(int relayPort, QWidget *parent) : QWidget(parent) {
    Log(QStringLiteral("FormCreate"));
    setObjectName(QStringLiteral("frmVYX"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Quorix"));
    session_ = new TStorageSession(*this, relayPort, this);
    navigator_ = new FileNavigator(*session_, *this, this);
    progress_ = new TransferProgress(*session_, this);
    dropTarget_ = new TDropFileTarget(this);
    CreateActions();
    BuildFrame();
    BuildPages();
    connect(progress_, &TransferProgress::drawProgressBar, imgProgress_,
            &TransferProgressBar::DrawProgressBar);
    connect(progress_, &TransferProgress::clearProgressBar, imgProgress_, &TransferProgressBar::Clear);
    connect(progress_, &TransferProgress::statusText, this, &TfrmVYX::SetStatusText);
    dropTarget_->Register(FileList().ReportView().viewport());
    operations_ = new FilePageOperations(*session_, *this, *fileList_, *navigator_, *dropTarget_, this);
}

void TfrmVYX::SetCacheFolder(const QString &folder) {
    operations_->SetCacheFolder(folder);
}

TfrmVYX::~TfrmVYX() {
    dropTarget_->Unregister();
    if (busyCursor_)
        QApplication::restoreOverrideCursor();
}

// ---- composition ------------------------------------------------------------------------

TSkinImage *TfrmVYX::Image(QWidget *parent, const QString &name, bool stretch) {
    auto *image = new TSkinImage(parent);
    image->setObjectName(name);
    image->SetStretch(stretch);
    image->installEventFilter(this); // border pictures move the window
    return image;
}

TESimageFM *TfrmVYX::NewButton(QWidget *parent, const QString &name) {
    auto *button = new TESimageFM(parent);
    button->setObjectName(name);
    button->hide();
    return button;
}

TESimageFM &TfrmVYX::Button(const QString &objectName) const {
    return *findChild<TESimageFM *>(objectName);
}

void TfrmVYX::CreateActions() {
    const auto action = [this](const QString &name, const QKeySequence &keys, auto handler) {
        auto *created = new QAction(this);
        created->setObjectName(name);
        if (!keys.isEmpty())
            created->setShortcut(keys);
        created->setShortcutContext(Qt::ApplicationShortcut); // also while the help panel has the focus
        connect(created, &QAction::triggered, this, handler);
        addAction(created);
        return created;
    };
    actionLogout_ = action(QStringLiteral("ActionLogout"), {}, [this] { Logout(); });
    actionNewWindow_ = action(QStringLiteral("ActionNewWindow"), {},
                              [this] { session_->ActionNewWindow(geometry().left(), geometry().top()); });
    actionHomeDir_ = action(QStringLiteral("ActionHomeDir"), {}, [this] { navigator_->ActionHomeDir(); });
    actionParentDir_ =
        action(QStringLiteral("ActionParentDir"), {}, [this] { navigator_->ActionParentDir(); });
    actionRefreshDir_ =
        action(QStringLiteral("ActionRefreshDir"), {}, [this] { navigator_->ActionRefreshDir(); });
    action(QStringLiteral("ActionShowVersionNumber"), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_V),
           [this] { ActionShowVersionNumber(); });
    action(QStringLiteral("ActionViewThumbnails"), QKeySequence(Qt::SHIFT | Qt::Key_F2), [this] {
        if (session_->IsSignedIn())
            fileList_->ActionViewThumbnails();
    });
    action(QStringLiteral("ActionHelp"), QKeySequence(Qt::Key_F1), [this] { imgHelpClick(); });
    action(QStringLiteral("ActionEscape"), QKeySequence(Qt::Key_Escape), [this] {
        if (session_->IsSignedIn())
            navigator_->Escape();
    });
}

void TfrmVYX::BuildFrame() {
    auto *outer = Bare(new QVBoxLayout(this));

    pnlTop_ = Panel(this, QStringLiteral("pnlTop"));
    auto *top = Bare(new QHBoxLayout(pnlTop_));
    imgTopLeft_ = Image(pnlTop_, QStringLiteral("imgTopLeft"));
    imgTopMiddle_ = Image(pnlTop_, QStringLiteral("imgTopMiddle"), true);
    pnlTopRight_ = Panel(pnlTop_, QStringLiteral("pnlTopRight"));
    imgTopRight_ = Image(pnlTopRight_, QStringLiteral("imgTopRight"));
    top->addWidget(imgTopLeft_);
    top->addWidget(imgTopMiddle_, 1);
    top->addWidget(pnlTopRight_);
    imgMinimise_ = NewButton(pnlTopRight_, QStringLiteral("imgMinimise"));
    imgMaximize_ = NewButton(pnlTopRight_, QStringLiteral("imgMaximize"));
    imgRestore_ = NewButton(pnlTopRight_, QStringLiteral("imgRestore"));
    imgClose_ = NewButton(pnlTopRight_, QStringLiteral("imgClose"));
    connect(imgMinimise_, &TESimageFM::clicked, this, &TfrmVYX::imgMinimiseClick);
    connect(imgMaximize_, &TESimageFM::clicked, this, &TfrmVYX::imgMaximizeClick);
    connect(imgRestore_, &TESimageFM::clicked, this, &TfrmVYX::imgMaximizeClick);
    connect(imgClose_, &TESimageFM::clicked, this, &TfrmVYX::closeRequested);

    auto *middleRow = Bare(new QHBoxLayout);
    pnlLeft_ = Panel(this, QStringLiteral("pnlLeft"));
    auto *left = Bare(new QVBoxLayout(pnlLeft_));
    imgLeftTop_ = Image(pnlLeft_, QStringLiteral("imgLeftTop"));
    imgLeftMiddle_ = Image(pnlLeft_, QStringLiteral("imgLeftMiddle"), true);
    imgLeftBottom_ = Image(pnlLeft_, QStringLiteral("imgLeftBottom"));
    left->addWidget(imgLeftTop_);
    left->addWidget(imgLeftMiddle_, 1);
    left->addWidget(imgLeftBottom_);

    pnlCenter_ = Panel(this, QStringLiteral("pnlCenter"));
    pnlCenter_->setAutoFillBackground(true);
    QPalette white = pnlCenter_->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlCenter_->setPalette(white);

    pnlRight_ = Panel(this, QStringLiteral("pnlRight"));
    auto *right = Bare(new QVBoxLayout(pnlRight_));
    imgRightTop_ = Image(pnlRight_, QStringLiteral("imgRightTop"));
    imgRightMiddle_ = Image(pnlRight_, QStringLiteral("imgRightMiddle"), true);
    imgRightBottom_ = Image(pnlRight_, QStringLiteral("imgRightBottom"));
    right->addWidget(imgRightTop_);
    right->addWidget(imgRightMiddle_, 1);
    right->addWidget(imgRightBottom_);
    imgFiles_ = NewButton(pnlRight_, QStringLiteral("imgFiles"));
    imgMail_ = NewButton(pnlRight_, QStringLiteral("imgMail"));
    imgMailGotMail_ = NewButton(pnlRight_, QStringLiteral("imgMailGotMail"));
    imgSearch_ = NewButton(pnlRight_, QStringLiteral("imgSearch"));
    imgHelp_ = NewButton(pnlRight_, QStringLiteral("imgHelp"));
    const auto showFiles = [this] {
        SelectPage(FilesPage);
        UpdatePages();
    };
    connect(imgFiles_, &TESimageFM::clicked, this, showFiles);
    connect(imgMail_, &TESimageFM::clicked, this, showFiles);
    connect(imgMailGotMail_, &TESimageFM::clicked, this, showFiles);
    connect(imgHelp_, &TESimageFM::clicked, this, &TfrmVYX::imgHelpClick);

    middleRow->addWidget(pnlLeft_);
    middleRow->addWidget(pnlCenter_, 1);
    middleRow->addWidget(pnlRight_);

    pnlBottom_ = Panel(this, QStringLiteral("pnlBottom"));
    auto *bottom = Bare(new QHBoxLayout(pnlBottom_));
    pnlBottomLeft_ = Panel(pnlBottom_, QStringLiteral("pnlBottomLeft"));
    imgBottomLeft_ = Image(pnlBottomLeft_, QStringLiteral("imgBottomLeft"));
    pnlBottomMiddle_ = Panel(pnlBottom_, QStringLiteral("pnlBottomMiddle"));
    imgBottomMiddle_ = Image(pnlBottomMiddle_, QStringLiteral("imgBottomMiddle"), true);
    Bare(new QVBoxLayout(pnlBottomMiddle_))->addWidget(imgBottomMiddle_); // labels lie on top of it
    lblBusyAnimation_ = new QLabel(pnlBottomMiddle_);
    lblBusyAnimation_->setObjectName(QStringLiteral("lblBusyAnimation"));
    lblBusyAnimation_->hide();
    imgProgress_ = new TransferProgressBar(pnlBottomMiddle_);
    imgProgress_->setObjectName(QStringLiteral("imgProgress"));
    lblStatus_ = new TZpLabel(pnlBottomMiddle_);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->SetShortenCaption(true);
    pnlBottomRight_ = Panel(pnlBottom_, QStringLiteral("pnlBottomRight"));
    imgBottomRight_ = Image(pnlBottomRight_, QStringLiteral("imgBottomRight"));
    imgResize_ = Image(pnlBottomRight_, QStringLiteral("imgResize"));
    imgResize_->setCursor(Qt::SizeFDiagCursor);
    bottom->addWidget(pnlBottomLeft_);
    bottom->addWidget(pnlBottomMiddle_, 1);
    bottom->addWidget(pnlBottomRight_);
    for (QWidget *label : {static_cast<QWidget *>(lblStatus_), static_cast<QWidget *>(lblBusyAnimation_),
                           static_cast<QWidget *>(imgProgress_)})
        label->installEventFilter(this);

    outer->addWidget(pnlTop_);
    outer->addLayout(middleRow, 1);
    outer->addWidget(pnlBottom_);
}

void TfrmVYX::BuildPages() {
    auto *center = Bare(new QVBoxLayout(pnlCenter_));
    pnlCenterTop_ = Panel(pnlCenter_, QStringLiteral("pnlCenterTop"));
    imgCenterTop_ = Image(pnlCenterTop_, QStringLiteral("imgCenterTop"), true);
    Bare(new QVBoxLayout(pnlCenterTop_))->addWidget(imgCenterTop_); // the path label lies on top of it
    lblPath_ = new TZpLabel(pnlCenterTop_);
    lblPath_->setObjectName(QStringLiteral("lblPath"));
    lblPath_->SetShortenCaption(true);
    lblPath_->installEventFilter(this);
    center->addWidget(pnlCenterTop_);

    pnlFiles_ = Panel(pnlCenter_, QStringLiteral("pnlFiles"));
    auto *files = Bare(new QVBoxLayout(pnlFiles_));
    pnlFilesToolbar_ = Panel(pnlFiles_, QStringLiteral("pnlFilesToolbar"));
    fileList_ = new FileListWidget(*session_, *navigator_, ProgramFolder() + QStringLiteral("data/z2/skin"),
                                   pnlFiles_);
    fileList_->setObjectName(QStringLiteral("lvFiles"));
    files->addWidget(pnlFilesToolbar_);
    files->addWidget(fileList_, 1);
    center->addWidget(pnlFiles_, 1);

    welcome_ = new TWelcomeFrame(pnlCenter_);
    welcome_->setObjectName(QStringLiteral("WelcomeFrame"));
    center->addWidget(welcome_, 1);
    connect(welcome_, &TWelcomeFrame::loginRequested, this, &TfrmVYX::OnLoginRequested);
}

// ---- layout -------------------------------------------------------------------------------

void TfrmVYX::ImplementUISettings() {
    Log(QStringLiteral("ImplementUISettings"));
    const QRect work = WorkArea();
    int width = GetViewInt(QStringLiteral("client.width"));
    int height = GetViewInt(QStringLiteral("client.height"));
    if (work.width() < width)
        width = work.width() - 40;
    if (work.height() < height)
        height = work.height() - 40;
    setMinimumSize(GetViewInt(QStringLiteral("client.minWidth")),
                   GetViewInt(QStringLiteral("client.minHeight")));
    resize(width, height);

    SizeImage(imgTopLeft_, QStringLiteral("topLeft"));
    SizeImage(imgTopMiddle_, QStringLiteral("topMiddle"));
    SizeImage(imgTopRight_, QStringLiteral("topRight"));
    SizeImage(imgBottomLeft_, QStringLiteral("bottomLeft"));
    SizeImage(imgBottomMiddle_, QStringLiteral("bottomMiddle"));
    SizeImage(imgBottomRight_, QStringLiteral("bottomRight"));
    pnlBottomLeft_->setFixedWidth(imgBottomLeft_->width());
    pnlBottomRight_->setFixedWidth(imgBottomRight_->width());
    for (const auto &[image, prefix] : {std::pair{imgLeftTop_, "leftTop"},
                                        {imgLeftMiddle_, "leftMiddle"},
                                        {imgLeftBottom_, "leftBottom"},
                                        {imgRightTop_, "rightTop"},
                                        {imgRightMiddle_, "rightMiddle"},
                                        {imgRightBottom_, "rightBottom"},
                                        {imgCenterTop_, "centerTop"}})
        SizeImage(image, QLatin1String(prefix));
    // Pictures of a fixed size keep it; stretched ones span their panel.
    for (TSkinImage *fixed : {imgTopLeft_, imgLeftTop_, imgLeftBottom_, imgRightTop_, imgRightBottom_})
        fixed->setFixedSize(fixed->PictureSize());
    pnlCenterTop_->setFixedHeight(imgCenterTop_->PictureSize().height());
    pnlTop_->setFixedHeight(imgTopLeft_->PictureSize().height());
    pnlBottom_->setFixedHeight(imgBottomLeft_->PictureSize().height());
    pnlTopRight_->setFixedWidth(imgTopRight_->PictureSize().width());
    pnlRight_->setFixedWidth(imgRightMiddle_->PictureSize().width());
    pnlLeft_->setFixedWidth(imgLeftMiddle_->PictureSize().width());
    imgTopMiddle_->setMinimumWidth(0);

    LoadButton(imgMinimise_, QStringLiteral("minimise"));
    LoadButton(imgMaximize_, QStringLiteral("maximize"));
    LoadButton(imgRestore_, QStringLiteral("restore"), QStringLiteral("maximize"));
    imgRestore_->hide();
    imgMaximize_->raise();
    LoadButton(imgClose_, QStringLiteral("close"));

    PlaceImage(imgResize_, QStringLiteral("resize"));
    imgResize_->raise();

    imgProgress_->move(GetViewInt(QStringLiteral("progressbar.left")),
                       GetViewInt(QStringLiteral("progressbar.top")));
    imgProgress_->SetBarArea(GetViewInt(QStringLiteral("progress.width")),
                             GetViewInt(QStringLiteral("progress.height")));
    imgProgress_->SetColors(ColorFromViewInt(GetViewInt(QStringLiteral("progress.barcolor1"))),
                            ColorFromViewInt(GetViewInt(QStringLiteral("progress.barcolor2"))));
    imgProgress_->resize(imgProgress_->sizeHint());

    StyleLabel(lblStatus_, QStringLiteral("statuslabel"), false);
    session_->SetConnectionState(TStorageSession::NotConnected);
    StyleLabel(lblBusyAnimation_, QStringLiteral("animation"), false);
    lblBusyAnimation_->hide();
    StyleLabel(lblPath_, QStringLiteral("pathlabel"), false);
    for (QWidget *above : {static_cast<QWidget *>(imgProgress_), static_cast<QWidget *>(lblStatus_)})
        above->raise();
    lblPath_->raise();

    LoadButton(imgFiles_, QStringLiteral("files"));
    LoadButton(imgMail_, QStringLiteral("mail"));
    LoadButton(imgMailGotMail_, QStringLiteral("newmail"), QStringLiteral("mail"));
    imgMailGotMail_->hide();
    LoadButton(imgSearch_, QStringLiteral("search"));
    LoadButton(imgHelp_, QStringLiteral("helpopen"));
    // The search page comes with its own frame; until then its button leads nowhere.
    imgSearch_->hide();

    BuildToolbar(pnlFilesToolbar_, actionLogout_, actionNewWindow_);
    pnlFilesToolbar_->setFixedHeight(pnlFilesToolbar_->height());
    AddToolbarButton(pnlFilesToolbar_, QStringLiteral("homedir"), actionHomeDir_)->raise();
    AddToolbarButton(pnlFilesToolbar_, QStringLiteral("parentdir"), actionParentDir_)->raise();
    AddToolbarButton(pnlFilesToolbar_, QStringLiteral("refreshdir"), actionRefreshDir_)->raise();
    for (QObject *child : pnlFilesToolbar_->children())
        if (auto *button = qobject_cast<TESimageFM *>(child))
            button->raise();
    StyleListView(&fileList_->ReportView());
    welcome_->InitWelcomePage();
    UpdatePages();
}

void TfrmVYX::AttachHelpWindow(TfrmHelp *help) {
    help_ = help;
    connect(help, &TfrmHelp::closeClicked, this, &TfrmVYX::imgHelpCloseClick);
}

QRect TfrmVYX::WorkArea() const {
    if (workAreaSource_)
        return workAreaSource_();
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    return shown ? shown->availableGeometry() : QRect(0, 0, 1024, 768);
}

int TfrmVYX::HelpWidth() const {
    return help_ ? help_->width() : 0;
}

// ---- pages ------------------------------------------------------------------------------

void TfrmVYX::SelectPage(int page) {
    page_ = page;
    SetStatusText(QString());
}

void TfrmVYX::UpdatePages() {
    const bool signedIn = session_->IsSignedIn();
    const bool full = signedIn && !session_->BuddyAccount();
    welcome_->setVisible(!signedIn);
    pnlFiles_->setVisible(signedIn && page_ == FilesPage);
    lblPath_->setVisible(signedIn);
    imgFiles_->setEnabled(signedIn);
    SetTooltip(signedIn ? QStringLiteral("files") : QString(), imgFiles_);
    imgMail_->setEnabled(full);
    imgMailGotMail_->setEnabled(full);
    SetTooltip(full ? QStringLiteral("mail") : QString(), imgMail_);
    imgSearch_->setEnabled(full);
    SetTooltip(full ? QStringLiteral("search") : QString(), imgSearch_);
    welcome_->UpdateLoginButton(signedIn);
    if (!signedIn)
        imgMailGotMail_->hide();
    SetTooltip(helpShown_ ? QStringLiteral("helpclose") : QStringLiteral("helpopen"), imgHelp_);
    if (page_ == FilesPage && !session_->ListingInProgress())
        session_->UpdatePathLabel();
    if (!session_->Busy())
        ClearProgressBar();
}

// ---- window-level actions ---------------------------------------------------------------

void TfrmVYX::imgMaximizeClick() {
    if (maximised_) {
        maximised_ = false;
        imgRestore_->hide();
        imgMaximize_->show();
        setGeometry(savedBounds_);
        return;
    }
    savedBounds_ = geometry();
    const QRect work = WorkArea();
    setGeometry(work.left(), work.top(), work.width() - (helpShown_ ? HelpWidth() : 0), work.height());
    imgRestore_->show();
    imgRestore_->raise();
    imgMaximize_->hide();
    maximised_ = true;
}

void TfrmVYX::imgMinimiseClick() {
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->showMinimized();
}

void TfrmVYX::imgHelpClick() {
    if (!help_)
        return;
    if (!helpShown_) {
        if (maximised_) {
            maximised_ = false;
            imgRestore_->hide();
            imgMaximize_->show();
            const QRect work = WorkArea();
            setGeometry(work.left(), work.top(), work.width() - HelpWidth(), work.height());
        }
        help_->OpenHelpPage(session_->IsSignedIn() ? session_->UserName() : QString(),
                            session_->IsSignedIn() ? session_->Password() : QString(),
                            session_->BuddyAccount());
    }
    help_->ToggleHelp();
    helpShown_ = !helpShown_;
    UpdatePages();
}

void TfrmVYX::imgHelpCloseClick() {
    if (help_)
        help_->HideHelp();
    helpShown_ = false;
    UpdatePages();
}

void TfrmVYX::ActionShowVersionNumber() {
    ShowMessageByKey(QStringLiteral("version_number"), MessageKind::Information, MessageButtons::Ok,
                     GetVersionString());
}

void TfrmVYX::Logout() {
    const bool wasSignedIn = session_->IsSignedIn();
    session_->Logout();
    if (wasSignedIn && !session_->IsSignedIn() && help_)
        help_->OpenLogoutPage();
}

void TfrmVYX::OnLoginRequested(const QString &userName, const QString &password) {
    // A sign-in waits for the server with events running: Enter or a click meanwhile must not
    // start a second one inside it.
    if (session_->ConnectionStateValue() != TStorageSession::NotConnected)
        return;
    if (session_->Login(userName, password)) {
        welcome_->ClearCredentials();
        UpdatePages();
    }
}

// ---- what the session asks of the window --------------------------------------------------

void TfrmVYX::SetStatusText(const QString &text) {
    lblStatus_->SetCaption(text);
    lblStatus_->setToolTip(text);
}

void TfrmVYX::SetPathLabel(const QString &text) {
    lblPath_->SetCaption(text);
    lblPath_->setToolTip(text);
}

void TfrmVYX::SetBusyCursor(bool on) {
    if (on == busyCursor_)
        return;
    busyCursor_ = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmVYX::ClearProgressBar() {
    imgProgress_->Clear();
}

void TfrmVYX::StartProgress() {
    progress_->StartProgress();
}

void TfrmVYX::StopProgress() {
    progress_->StopProgress();
}

void TfrmVYX::DrawProgress(qint64 count, qint64 total) {
    imgProgress_->DrawProgressBar(count, total);
}

void TfrmVYX::SetFileControlsEnabled(bool on) {
    for (QWidget *control :
         {static_cast<QWidget *>(fileList_), pnlFilesToolbar_, static_cast<QWidget *>(imgFiles_),
          static_cast<QWidget *>(imgMail_), static_cast<QWidget *>(imgSearch_)})
        control->setEnabled(on);
}

void TfrmVYX::SetMailIndicator(bool shown) {
    imgMailGotMail_->setVisible(shown && session_->IsSignedIn());
    if (shown)
        imgMailGotMail_->raise();
}

void TfrmVYX::ClearPasswordField() {
    welcome_->ClearPassword();
}

void TfrmVYX::ResetWelcomePage() {
    welcome_->ClearCredentials();
}

void TfrmVYX::FocusUserName() {
    welcome_->FocusUserName();
}

void TfrmVYX::ReloadHelpIfOpen() {
    if (helpShown_ && help_)
        help_->OpenHelpPage(session_->UserName(), session_->Password(), session_->BuddyAccount());
}

void TfrmVYX::CloseHelpPanel() {
    if (helpShown_)
        imgHelpCloseClick();
}

void TfrmVYX::ResetHelpPanel() {
    CloseHelpPanel();
}

void TfrmVYX::DisableThumbnailView() {
    fileList_->SetThumbnailView(false);
}

void TfrmVYX::BeginListUpdate() {
    fileList_->setUpdatesEnabled(false);
}

void TfrmVYX::EndListUpdate() {
    fileList_->setUpdatesEnabled(true);
}

bool TfrmVYX::IdleFolderCheckWanted() {
    const QPoint cursor = QCursor::pos();
    const QWidget &list = fileList_->CurrentView();
    const bool outside = !QRect(list.mapToGlobal(QPoint(0, 0)), list.size()).contains(cursor);
    const bool noSelection = fileList_->SelectedNames().isEmpty();
    const bool moved = cursor.x() != lastTickCursor_.x() && cursor.y() != lastTickCursor_.y();
    lastTickCursor_ = cursor;
    return outside || (noSelection && moved);
}

// ---- moving, sizing, closing --------------------------------------------------------------

void TfrmVYX::closeEvent(QCloseEvent *event) {
    // Whether the program ends is the close request's decision (it may ask first).
    event->ignore();
    emit closeRequested();
}

void TfrmVYX::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    UpdateMask();
}

void TfrmVYX::UpdateMask() {
    // The corner pictures sit in the window's corners whatever the layout has done so far.
    QRegion region(rect());
    const auto cutCorner = [&](const TSkinImage *corner, bool right, bool bottom) {
        const QPixmap &picture = corner->Picture();
        if (picture.isNull())
            return;
        const qreal ratio = picture.devicePixelRatio();
        const QRegion opaque =
            QTransform::fromScale(1 / ratio, 1 / ratio).map(QRegion(MaskFromKey(picture.toImage())));
        const QSize size = corner->PictureSize();
        const QPoint at(right ? width() - size.width() : 0, bottom ? height() - size.height() : 0);
        region -= (QRegion(QRect(QPoint(0, 0), size)) - opaque).translated(at);
    };
    cutCorner(imgTopLeft_, false, false);
    cutCorner(imgTopRight_, true, false);
    cutCorner(imgBottomLeft_, false, true);
    cutCorner(imgBottomRight_, true, true);
    setMask(region);
}

void TfrmVYX::StartMove(const QPoint &globalPosition) {
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    drag_ = Drag::Move;
    dragOrigin_ = globalPosition;
    dragStartGeometry_ = geometry();
}

void TfrmVYX::StartResize(const QPoint &globalPosition) {
    if (windowHandle() && windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge))
        return;
    drag_ = Drag::Resize;
    dragOrigin_ = globalPosition;
    dragStartGeometry_ = geometry();
}

void TfrmVYX::mousePressEvent(QMouseEvent *event) {
    // Whatever no control covers is caption: pressing there drags the window.
    StartMove(event->globalPosition().toPoint());
    event->accept();
}

void TfrmVYX::mouseMoveEvent(QMouseEvent *event) {
    const QPoint delta = event->globalPosition().toPoint() - dragOrigin_;
    if (drag_ == Drag::Move)
        move(dragStartGeometry_.topLeft() + delta);
    else if (drag_ == Drag::Resize)
        resize(qMax(minimumWidth(), dragStartGeometry_.width() + delta.x()),
               qMax(minimumHeight(), dragStartGeometry_.height() + delta.y()));
}

void TfrmVYX::mouseReleaseEvent(QMouseEvent *) {
    drag_ = Drag::None;
}

bool TfrmVYX::eventFilter(QObject *watched, QEvent *event) {
    const bool border = qobject_cast<TSkinImage *>(watched) || watched == lblPath_ || watched == lblStatus_ ||
                        watched == lblBusyAnimation_ || watched == imgProgress_;
    if (!border)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (watched == imgResize_ && event->type() == QEvent::MouseButtonPress) {
        // Taken here: passed on, the press would reach the window and start a move instead.
        StartResize(mouse->globalPosition().toPoint());
        return true;
    }
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (watched == imgTopLeft_ || watched == imgTopMiddle_ || watched == imgTopRight_) {
            imgMaximizeClick();
            return true;
        }
        return false;
    case QEvent::MouseButtonPress:
        StartMove(mouse->globalPosition().toPoint());
        return true;
    case QEvent::MouseMove:
        if (drag_ == Drag::None)
            return false;
        mouseMoveEvent(mouse);
        return true;
    case QEvent::MouseButtonRelease:
        drag_ = Drag::None;
        return false;
    default:
        return false;
    }
}
