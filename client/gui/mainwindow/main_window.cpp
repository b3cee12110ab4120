/*
 * Builds and runs the frameless main window: a border of skin pictures around a stack of pages,
 * with buttons on the right and a status line at the bottom. The constructor makes the widgets and
 * wires them to the session; ImplementUISettings later gives them pictures, sizes and places, and
 * AttachTransfers and AttachHelpWindow add two optional parts that the other methods test for
 * null. Clicks change the state held by the session, the navigator or the mailbox, and UpdatePages
 * then derives the visible page, the buttons and the tooltips from that state. The status line and
 * the progress bar are shared: the session's own work comes first, and running transfers show when
 * the session is idle.
 */
#include "gui/mainwindow/main_window.h"

#include "core/files/client_engine.h"
#include "core/files/file_navigator.h"
#include "core/files/pending_operation.h"
#include "core/files/transfer_progress.h"
#include "core/session/storage_session.h"
#include "core/transfers/transfer_list_model.h"
#include "core/transfers/transfer_texts.h"
#include "core/util/log.h"
#include "core/util/message_box.h"
#include "core/util/tables.h"
#include "gui/common/context_menu_key.h"
#include "gui/filepage/file_list_widget.h"
#include "gui/filepage/file_page.h"
#include "gui/filepage/transfer_progress_bar.h"
#include "gui/help/help_window.h"
#include "gui/help/welcome_frame.h"
#include "gui/mainwindow/remember_me_flow.h"
#include "gui/search/search_frame.h"
#include "gui/skin/frameless_window.h"
#include "gui/skin/image_button.h"
#include "gui/skin/right_anchor.h"
#include "gui/skin/short_label.h"
#include "gui/skin/skin_image.h"
#include "gui/skin/skin_pictures.h"
#include "gui/skin/tab_order.h"
#include "gui/skin/view_appliers.h"
#include "gui/transfers/transfer_notifier.h"
#include "gui/transfers/transfer_page.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QWidget *Panel(QWidget *parent, const QString &name) {
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    return panel;
}

// Takes away margins and spacing so that neighbouring skin pictures meet without a gap. Returns
// the layout, so a caller can add to it in the same statement.
QBoxLayout *Bare(QBoxLayout *layout) {
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

// The order of the steps matters. SetCorners takes pictures that BuildFrame creates, and
// ListenToSession connects to the welcome and file pages that BuildPages creates. CreateActions
// may come first because its handlers read the members only when a key is pressed.
TfrmVYX::TfrmVYX(ClientEngine &engine, QWidget *parent)
    : QWidget(parent), session_(engine.session), navigator_(engine.navigator), progress_(engine.progress),
      mailbox_(engine.mailbox), pendingPage_(engine.pendingPage) {
    Log(QStringLiteral("FormCreate"));
    setObjectName(QStringLiteral("frmVYX"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Quorix"));
    frame_ = new FramelessWindow(*this);
    // Installed on the application, the filter sees the events of every widget in the program, not
    // only of this window. As a child of the window it goes away with it, and Qt drops a destroyed
    // filter by itself.
    qApp->installEventFilter(new ContextMenuKey(this));
    CreateActions();
    BuildFrame();
    frame_->SetCorners(imgTopLeft_, imgTopRight_, imgBottomLeft_, imgBottomRight_);
    BuildPages(engine);
    ListenToSession();
}

// The session holds a pointer to this window from here until the destructor takes it back. Needs
// welcome_ and filePage_ to exist.
void TfrmVYX::ListenToSession() {
    session_.SetWindow(this);
    connect(&progress_, &TransferProgress::statusText, this, &TfrmVYX::SetStatusText);

    connect(&session_, &StorageSession::statusText, this, &TfrmVYX::SetStatusText);
    connect(&session_, &StorageSession::pathLabel, this, &TfrmVYX::SetPathLabel);
    // A page change empties the status line, so a handler that wants a text on the new page must
    // set it after SelectPage, as imgSearchClick does.
    connect(&session_, &StorageSession::pageSelected, this, [this] { SetStatusText(QString()); });
    connect(&session_, &StorageSession::pagesChanged, this, &TfrmVYX::UpdatePages);
    connect(&session_, &StorageSession::mailIndicator, this, &TfrmVYX::SetMailIndicator);

    // What the session is doing, drawn: the wait cursor while the user waits, the controls
    // a transfer holds disabled, the running activity on the bar, and the file list's
    // painting held back while its entries change.
    const SessionActivity &activity = session_.Activity();
    // SessionIdle depends on the busy state, so the totals are drawn again at both ends of it:
    // when the wait is over, the running transfers get the line and the bar back.
    connect(&activity, &SessionActivity::busyChanged, this, [this](bool on) {
        SetBusyCursor(on);
        ShowTransferTotals();
    });
    // The sense is turned round: a transfer that starts sends true, which disables the controls.
    connect(&activity, &SessionActivity::transferringChanged, this,
            [this](bool on) { SetFileControlsEnabled(!on); });
    connect(&activity, &SessionActivity::runningChanged, this, &TfrmVYX::DrawActivity);
    connect(&activity, &SessionActivity::listingChanged, this,
            [this](bool on) { FileList().setUpdatesEnabled(!on); });

    connect(&session_, &StorageSession::passwordRejected, welcome_, &TWelcomeFrame::ClearPassword);
    connect(&session_, &StorageSession::disconnected, welcome_, &TWelcomeFrame::ClearCredentials);
    connect(&session_, &StorageSession::signInAccepted, this, [this] {
        FileList().SetThumbnailView(false);
        welcome_->ClearCredentials();
    });
    // A help panel opened before the sign-in got an empty name and password from imgHelpClick, so
    // its page is loaded again with the account now known.
    connect(&session_, &StorageSession::signedIn, this, [this] {
        if (helpShown_ && help_)
            help_->OpenHelpPage(session_.UserName(), session_.Password(), session_.BuddyAccount());
    });
    connect(&session_, &StorageSession::signedOut, this, &TfrmVYX::OnSignedOut);
}

void TfrmVYX::SetCacheFolder(const QString &folder) {
    filePage_->SetCacheFolder(folder);
}

FileListWidget &TfrmVYX::FileList() {
    return filePage_->List();
}

FilePageOperations &TfrmVYX::Operations() {
    return filePage_->Operations();
}

TDropFileTarget &TfrmVYX::DropTarget() {
    return filePage_->DropTarget();
}

// Clears the session's pointer first, so that it does not keep a dead window. The override cursor
// belongs to the whole application and would outlast the window, so one still set here has to be
// taken back.
TfrmVYX::~TfrmVYX() {
    session_.SetWindow(nullptr);
    if (busyCursor_)
        QApplication::restoreOverrideCursor();
}

// ---- composition ------------------------------------------------------------------------

SkinImage *TfrmVYX::Image(QWidget *parent, const QString &name, bool stretch) {
    // The panel owns the picture, and the picture's content comes later, in ImplementUISettings.
    // The filter makes each picture made here part of the border, since eventFilter recognises
    // them by their type.
    auto *image = new SkinImage(parent);
    image->setObjectName(name);
    image->SetStretch(stretch);
    image->installEventFilter(this); // border pictures move the window
    return image;
}

// Starts hidden, as it has no picture before ImplementUISettings. No event filter is installed,
// unlike in Image, so pressing a button does not begin a window move through eventFilter.
TESimageFM *TfrmVYX::NewButton(QWidget *parent, const QString &name) {
    auto *button = new TESimageFM(parent);
    button->setObjectName(name);
    button->hide();
    return button;
}

// The name must be that of an existing button below this window: findChild gives null for an
// unknown one, and the result is dereferenced without a test.
TESimageFM &TfrmVYX::Button(const QString &objectName) const {
    return *findChild<TESimageFM *>(objectName);
}

// The window owns the actions, and addAction makes their shortcuts work although no menu holds
// them. The handlers test the session's state when triggered, so the actions themselves stay
// enabled throughout.
void TfrmVYX::CreateActions() {
    const auto action = [this](const QString &name, const QKeySequence &keys, auto handler) {
        auto *created = new QAction(this);
        created->setObjectName(name);
        if (!keys.isEmpty())
            created->setShortcut(keys);
        created->setShortcutContext(Qt::ApplicationShortcut); // also while the help panel has the focus
        // A held key fires once: F1 and F3 switch back and forth, and a repeat would undo them.
        created->setAutoRepeat(false);
        connect(created, &QAction::triggered, this, handler);
        addAction(created);
        return created;
    };
    action(QStringLiteral("ActionShowVersionNumber"), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_V),
           [this] { ActionShowVersionNumber(); });
    action(QStringLiteral("ActionViewThumbnails"), QKeySequence(Qt::SHIFT | Qt::Key_F2), [this] {
        if (session_.IsSignedIn())
            FileList().ActionViewThumbnails();
    });
    action(QStringLiteral("ActionHelp"), QKeySequence(Qt::Key_F1), [this] { imgHelpClick(); });
    action(QStringLiteral("ActionSearch"), QKeySequence(Qt::Key_F3), [this] { ActionSearch(); });
    action(QStringLiteral("ActionTransfers"), QKeySequence(Qt::CTRL | Qt::Key_T),
           [this] { ActionTransfers(); });
    // Escape has two meanings: signed in, it goes to the navigator; signed out, it stops a
    // remembered sign-in that is waiting, and does nothing if none is.
    action(QStringLiteral("ActionEscape"), QKeySequence(Qt::Key_Escape), [this] {
        if (session_.IsSignedIn())
            navigator_.Escape();
        else if (rememberMe_->Waiting())
            rememberMe_->Stop(); // wherever the focus is on the welcome page
    });
}

// Lays out three rows: the top band, the middle with the side borders, and the bottom band. Only
// the items added with a stretch of 1 grow with the window. The buttons, the status widgets and
// the resize picture are in no layout, so ImplementUISettings has to place them.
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
    // Both buttons share one handler, which tells by maximised_ which way to go.
    connect(imgRestore_, &TESimageFM::clicked, this, &TfrmVYX::imgMaximizeClick);
    // Only asks for closing, as closeEvent does, so the button and the window system's own close
    // request take the same way.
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
    // A plain child widget lets its parent's background show through unless it fills its own, so
    // the white palette below has no effect without this flag.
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
    imgTransfers_ = NewButton(pnlRight_, QStringLiteral("imgTransfers"));
    imgHelp_ = NewButton(pnlRight_, QStringLiteral("imgHelp"));
    connect(imgFiles_, &TESimageFM::clicked, this, &TfrmVYX::imgFilesClick);
    connect(imgMail_, &TESimageFM::clicked, this, &TfrmVYX::imgMailClick);
    // The two mail buttons are two looks of one control; SetMailIndicator decides which of them is
    // visible.
    connect(imgMailGotMail_, &TESimageFM::clicked, this, &TfrmVYX::imgMailClick);
    connect(imgSearch_, &TESimageFM::clicked, this, &TfrmVYX::imgSearchClick);
    connect(imgTransfers_, &TESimageFM::clicked, this, &TfrmVYX::imgTransfersClick);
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
    // These three lie on top of the bottom picture and would take its mouse events. With the
    // filter, dragging on them moves the window just as dragging on the picture does.
    for (QWidget *label : {static_cast<QWidget *>(lblStatus_), static_cast<QWidget *>(lblBusyAnimation_),
                           static_cast<QWidget *>(imgProgress_)})
        label->installEventFilter(this);

    outer->addWidget(pnlTop_);
    outer->addLayout(middleRow, 1);
    outer->addWidget(pnlBottom_);
}

// Builds the pages that exist from the start. The transfer page is missing here because it needs a
// source, which AttachTransfers brings later.
void TfrmVYX::BuildPages(ClientEngine &engine) {
    auto *center = Bare(new QVBoxLayout(pnlCenter_));
    pnlCenterTop_ = Panel(pnlCenter_, QStringLiteral("pnlCenterTop"));
    imgCenterTop_ = Image(pnlCenterTop_, QStringLiteral("imgCenterTop"), true);
    Bare(new QVBoxLayout(pnlCenterTop_))->addWidget(imgCenterTop_); // the path label lies on top of it
    lblPath_ = new TZpLabel(pnlCenterTop_);
    lblPath_->setObjectName(QStringLiteral("lblPath"));
    lblPath_->SetShortenCaption(true);
    lblPath_->installEventFilter(this);
    center->addWidget(pnlCenterTop_);

    pages_ = new QStackedWidget(pnlCenter_);
    pages_->setObjectName(QStringLiteral("pgPages"));
    center->addWidget(pages_, 1);

    welcome_ = new TWelcomeFrame(pages_);
    welcome_->setObjectName(QStringLiteral("WelcomeFrame"));
    connect(welcome_, &TWelcomeFrame::loginRequested, this, &TfrmVYX::OnLoginRequested);
    // Takes the welcome page by reference, so that page has to be created before it.
    rememberMe_ = new RememberMeFlow(*welcome_, session_, engine.rememberedSignIn, this);
    filePage_ = new FilePage(engine, this, pages_);
    connect(filePage_, &FilePage::logoutRequested, this, &TfrmVYX::Logout);
    connect(filePage_, &FilePage::newWindowRequested, this,
            [this] { session_.ActionNewWindow(geometry().left(), geometry().top()); });
    // The search page gets actions of its own for logging out and opening a window, wired to do
    // the same as the file page's signals.
    auto *searchLogout = new QAction(this);
    connect(searchLogout, &QAction::triggered, this, &TfrmVYX::Logout);
    auto *searchNewWindow = new QAction(this);
    connect(searchNewWindow, &QAction::triggered, this,
            [this] { session_.ActionNewWindow(geometry().left(), geometry().top()); });
    searchFrame_ = new TSearchFrame(engine, searchLogout, searchNewWindow, pages_);
    // SelectPage only tells the session which page is wanted; it is UpdatePages that turns the
    // stack.
    connect(searchFrame_, &TSearchFrame::filePageWanted, this, [this] {
        SelectPage(SessionPage::Files);
        UpdatePages();
    });
    // An empty page for a signed-in session whose selected page has no widget here, such as
    // Transfers before AttachTransfers has run.
    pnlNoPage_ = Panel(pages_, QStringLiteral("pnlNoPage"));
    for (QWidget *page : {static_cast<QWidget *>(welcome_), static_cast<QWidget *>(filePage_),
                          static_cast<QWidget *>(searchFrame_), pnlNoPage_})
        pages_->addWidget(page);
}

// ---- layout -------------------------------------------------------------------------------

void TfrmVYX::ImplementUISettings() {
    // Reads the skin's measures and pictures and applies them to the widgets. Pictures have to be
    // loaded before the panels are sized, because the panels take their fixed widths and heights
    // from them.
    Log(QStringLiteral("ImplementUISettings"));
    const QRect work = WorkArea();
    int width = GetViewInt(QStringLiteral("client.width"));
    int height = GetViewInt(QStringLiteral("client.height"));
    // A window larger than the work area is cut to 40 pixels less than that area: with a work
    // width of 1024, a setting of 1200 gives 984. A setting of exactly 1024 stays, as the test is
    // for strictly smaller. Height is treated the same way on its own.
    if (work.width() < width)
        width = work.width() - 40;
    if (work.height() < height)
        height = work.height() - 40;
    // The minimum is in force before resize, which keeps to it: if the width cut down above is
    // below the minimum, the minimum wins and the window may exceed the work area.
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
    // The first entry spells out the pair so that the element type of the list can be deduced; the
    // other entries are converted to it.
    for (const auto &[image, prefix] : {std::pair{imgLeftTop_, "leftTop"},
                                        {imgLeftMiddle_, "leftMiddle"},
                                        {imgLeftBottom_, "leftBottom"},
                                        {imgRightTop_, "rightTop"},
                                        {imgRightMiddle_, "rightMiddle"},
                                        {imgRightBottom_, "rightBottom"},
                                        {imgCenterTop_, "centerTop"}})
        SizeImage(image, QLatin1String(prefix));
    // Pictures of a fixed size keep it; stretched ones span their panel.
    for (SkinImage *fixed : {imgTopLeft_, imgLeftTop_, imgLeftBottom_, imgRightTop_, imgRightBottom_})
        fixed->setFixedSize(fixed->PictureSize());
    // One picture sets the size of a whole band: the height of the top left picture is the height
    // of the top row, the width of the middle left picture that of the left border. Pictures in
    // the same band should agree with it.
    pnlCenterTop_->setFixedHeight(imgCenterTop_->PictureSize().height());
    pnlTop_->setFixedHeight(imgTopLeft_->PictureSize().height());
    pnlBottom_->setFixedHeight(imgBottomLeft_->PictureSize().height());
    pnlTopRight_->setFixedWidth(imgTopRight_->PictureSize().width());
    pnlRight_->setFixedWidth(imgRightMiddle_->PictureSize().width());
    pnlLeft_->setFixedWidth(imgLeftMiddle_->PictureSize().width());
    // Without a minimum of its own, the stretched picture gives way first when the window gets
    // narrower.
    imgTopMiddle_->setMinimumWidth(0);

    LoadButton(imgMinimise_, QStringLiteral("minimise"));
    LoadButton(imgMaximize_, QStringLiteral("maximize"));
    LoadButton(imgRestore_, QStringLiteral("restore"), QStringLiteral("maximize"));
    // Maximize and Restore stand at the same place. Restore is hidden here, which fits a window
    // that has just been given its normal size.
    imgRestore_->hide();
    imgMaximize_->raise();
    LoadButton(imgClose_, QStringLiteral("close"));

    // Shares its panel with the bottom right picture and is in no layout, so it is raised to be on
    // top and receive the press that starts a resize.
    PlaceImage(imgResize_, QStringLiteral("resize"));
    imgResize_->raise();

    imgProgress_->move(GetViewInt(QStringLiteral("progressbar.left")),
                       GetViewInt(QStringLiteral("progressbar.top")));
    imgProgress_->SetBarArea(GetViewInt(QStringLiteral("progress.width")),
                             GetViewInt(QStringLiteral("progress.height")));
    imgProgress_->SetColors(ColorFromViewInt(GetViewInt(QStringLiteral("progress.barcolor1"))),
                            ColorFromViewInt(GetViewInt(QStringLiteral("progress.barcolor2"))));
    imgProgress_->resize(imgProgress_->sizeHint());
    imgProgress_->SetPictures(
        LoadSkinPictureOfKey(QStringLiteral("progressbar.bitmap"), devicePixelRatioF()).picture,
        LoadSkinPictureOfKey(QStringLiteral("progress.bitmap"), devicePixelRatioF()).picture);

    StyleLabel(lblStatus_, QStringLiteral("statuslabel"), false);
    // NotConnected is the state OnLoginRequested demands before it starts a sign-in. As it is set
    // here, the method belongs before a sign-in and not in the middle of a session.
    session_.SetConnectionState(StorageSession::NotConnected);
    StyleLabel(lblBusyAnimation_, QStringLiteral("animation"), false);
    lblBusyAnimation_->hide();
    StyleLabel(lblPath_, QStringLiteral("pathlabel"), false);
    // The path takes the band's width, with the same margin at the right as at the left, and
    // keeps its end (the folder shown) when it must be shortened.
    lblPath_->SetKeepEnd(true);
    // The label's x is passed on as the right margin, so the label has to be in its final place by
    // now. With an x of 12 it ends 12 pixels before the band's right edge.
    RightAnchor::AttachStretching(lblPath_, lblPath_->x());
    for (QWidget *above : {static_cast<QWidget *>(imgProgress_), static_cast<QWidget *>(lblStatus_)})
        above->raise();
    lblPath_->raise();

    LoadButton(imgFiles_, QStringLiteral("files"));
    LoadButton(imgMail_, QStringLiteral("mail"));
    LoadButton(imgMailGotMail_, QStringLiteral("newmail"), QStringLiteral("mail"));
    // Both mail buttons have just been loaded; this leaves at most one of them visible.
    SetMailIndicator(false);
    LoadButton(imgSearch_, QStringLiteral("search"));
    LoadButton(imgTransfers_, QStringLiteral("transfers"));
    LoadButton(imgHelp_, QStringLiteral("helpopen"));

    filePage_->ImplementUISettings();
    searchFrame_->InitSearchPage();
    welcome_->InitWelcomePage();
    if (transferPage_)
        transferPage_->ImplementUISettings();
    // Works together with AttachTransfers, which may come before or after this method. Attached
    // earlier, the transfer page has been laid out just above; attached later, it finds this flag
    // set and is laid out there.
    laidOut_ = true;
    UpdatePages();
}

// Takes effect once: a second call returns at once, even with another source. The Transfers button
// stays hidden until this has run, and the UpdatePages at the end brings it up.
void TfrmVYX::AttachTransfers(TransferSource &source) {
    if (transferPage_)
        return;
    transferPage_ = new TransferPage(source, pages_);
    pages_->addWidget(transferPage_);
    if (laidOut_)
        transferPage_->ImplementUISettings();
    connect(&transferPage_->Model(), &TransferListModel::runningChanged, this, &TfrmVYX::ShowTransferTotals);
    // The notifier gets a function instead of a value, so it can ask whether the window is active
    // at the moment it needs to know.
    new TransferNotifier(
        transferPage_->Model(), [this] { return isActiveWindow(); }, QDBusConnection::sessionBus(), this);
    UpdatePages();
}

// When the panel is closed by its own button, the signal comes back here, so that helpShown_ stays
// in step with what is on the screen.
void TfrmVYX::AttachHelpWindow(TfrmHelp *help) {
    help_ = help;
    connect(help, &TfrmHelp::closeClicked, this, &TfrmVYX::imgHelpCloseClick);
}

// A work area source, if set, takes the place of the real screen. Otherwise it is the screen the
// window is on, then the primary one, and a fixed 1024 by 768 when there is no screen at all.
QRect TfrmVYX::WorkArea() const {
    if (workAreaSource_)
        return workAreaSource_();
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    return shown ? shown->availableGeometry() : QRect(0, 0, 1024, 768);
}

int TfrmVYX::HelpWidth() const {
    // Zero without a help window, so the geometry sums that use it need no test of their own.
    return help_ ? help_->width() : 0;
}

// ---- pages ------------------------------------------------------------------------------

void TfrmVYX::SelectPage(SessionPage page) {
    session_.SelectPage(page);
}

SessionPage TfrmVYX::ShownPage() const {
    return session_.ShownPage();
}

// Brings the whole window in line with the session, and is therefore called after whatever may
// change the page or the account. There are three cases: signed out, signed in with a full
// account, and signed in as a guest of a shared folder. For a guest signedIn is true and full is
// false, so Files and Transfers work while mail and search do not.
void TfrmVYX::UpdatePages() {
    const bool signedIn = session_.IsSignedIn();
    const bool full = signedIn && !session_.BuddyAccount();
    // The sign-in is tested before the page: a signed-out session sees the welcome page whatever
    // page it has selected.
    if (!signedIn)
        pages_->setCurrentWidget(welcome_);
    else if (ShownPage() == SessionPage::Files)
        pages_->setCurrentWidget(filePage_);
    else if (ShownPage() == SessionPage::Search)
        pages_->setCurrentWidget(searchFrame_);
    else if (ShownPage() == SessionPage::Transfers && transferPage_)
        pages_->setCurrentWidget(transferPage_);
    else
        pages_->setCurrentWidget(pnlNoPage_);
    lblPath_->setVisible(signedIn);
    imgFiles_->setEnabled(signedIn);
    SetTooltip(signedIn ? QStringLiteral("files") : QString(), imgFiles_);
    imgMail_->setEnabled(full);
    imgMailGotMail_->setEnabled(full);
    SetTooltip(full ? QStringLiteral("mail") : QString(), imgMail_);
    imgSearch_->setEnabled(full);
    SetTooltip(full ? QStringLiteral("search") : QString(), imgSearch_);
    // A shared folder's guest has no mailbox and no search: the buttons are not shown at all.
    const bool guest = signedIn && !full;
    imgSearch_->setVisible(!guest);
    // A shared folder's guest transfers too: the list is there for every signed-in session.
    imgTransfers_->setVisible(transferPage_ != nullptr);
    imgTransfers_->setEnabled(signedIn);
    SetTooltip(signedIn ? QStringLiteral("transfers") : QString(), imgTransfers_);
    // For a guest this hides both mail buttons. A full account is left alone, because this method
    // does not know whether mail has arrived and would otherwise wipe the indicator.
    if (guest)
        SetMailIndicator(false);
    welcome_->UpdateLoginButton(signedIn);
    // Signed out, the plain mail button takes the place again; it was disabled above.
    if (!signedIn)
        SetMailIndicator(false);
    SetTooltip(helpShown_ ? QStringLiteral("helpclose") : QStringLiteral("helpopen"), imgHelp_);
    // Coming back from Search or Transfers, the path label still carries that page's name, so the
    // session is asked to put the folder back.
    if (ShownPage() == SessionPage::Files && !session_.ListingInProgress())
        session_.UpdatePathLabel();
    // The bar is emptied first and then drawn again by ShowTransferTotals if transfers are
    // running, so nothing is left over from work that has ended.
    if (!session_.Busy())
        imgProgress_->Clear();
    ShowTransferTotals();
    // The page's own controls first, then the side buttons, then the window's.
    ChainTabStops(this, {pages_, pnlRight_, pnlTop_});
}

// ---- search, mail and files buttons -------------------------------------------------------

void TfrmVYX::imgSearchClick() {
    if (!session_.IsSignedIn() || session_.ListingInProgress())
        return;
    // While the keep-alive or the status line has a request out, the switch waits for its
    // answer instead of being lost.
    if (pendingPage_.Deferred([this] { imgSearchClick(); }))
        return;
    SelectPage(SessionPage::Search);
    // Has to follow SelectPage: SetPathLabel looks at the shown page and turns the empty text into
    // the name of the search page.
    SetPathLabel(QString());
    SetStatusText(searchFrame_->LastStatus()); // the results still listed say what they are
    UpdatePages();
    searchFrame_->FocusSearchText();
}

// The mailbox and the way back from it are requests of their own: started inside the wait
// of a background request, the component would refuse them and the click would be lost.
void TfrmVYX::imgMailClick() {
    // Deferred returns true when it has kept the click for later. The function passed in then runs
    // this method again from its start, so its tests are made on the state of that moment.
    if (pendingPage_.Deferred([this] { imgMailClick(); }))
        return;
    mailbox_.imgMailClick();
    UpdatePages();
}

void TfrmVYX::imgFilesClick() {
    if (pendingPage_.Deferred([this] { imgFilesClick(); }))
        return;
    // The way back to the files goes through the mailbox from whichever page is shown, and it is
    // told whether a search is still running.
    mailbox_.imgFilesClick(searchFrame_->Searching());
    UpdatePages();
}

void TfrmVYX::imgTransfersClick() {
    // Covers the key as well as the button: ActionTransfers can arrive here when no transfer page
    // exists, and then nothing happens.
    if (!transferPage_ || !session_.IsSignedIn() || session_.ListingInProgress())
        return;
    SelectPage(SessionPage::Transfers);
    SetPathLabel(QString());
    UpdatePages();
    transferPage_->FocusList();
}

void TfrmVYX::ActionTransfers() {
    if (!session_.IsSignedIn())
        return;
    // The same key leads there and back. The way back uses imgFilesClick, so it is deferred like a
    // click on Files when a background request is out.
    if (ShownPage() == SessionPage::Transfers)
        imgFilesClick();
    else
        imgTransfersClick();
}

// Without an activity the bar is handed back to the transfers. With figures it shows a share, such
// as 3 of 10. A transfer without usable figures, for example 0 of 10 at its start, shows an empty
// track. Other kinds without figures leave the bar as it is.
void TfrmVYX::DrawActivity(const SessionActivity::Progress &running) {
    if (running.kind == SessionActivity::Kind::None) {
        imgProgress_->Clear();
        ShowTransferTotals();
    } else if (running.count > 0 && running.total > 0) {
        imgProgress_->DrawProgressBar(running.count, running.total);
    } else if (running.kind == SessionActivity::Kind::Transfer) {
        imgProgress_->ShowTrack();
    }
}

// Decides who may use the status line and the bar. The session's own flag, the activity's busy
// state and the running activity all have to be clear before transfers may show there.
bool TfrmVYX::SessionIdle() const {
    const SessionActivity &activity = session_.Activity();
    return !session_.Busy() && !activity.Busy() && activity.Running().kind == SessionActivity::Kind::None;
}

void TfrmVYX::ShowTransferTotals() {
    ShowStatusLine();
    // The session's own work draws the bar meanwhile.
    if (!transferPage_ || !SessionIdle())
        return;
    const TransferListModel &model = transferPage_->Model();
    // Cleared before the test for running transfers, so that the bar also disappears when the last
    // one ends.
    imgProgress_->Clear();
    if (!model.AnyRunning())
        return;
    imgProgress_->ShowTrack();
    // With a total size of 0 there is no share to draw, and the empty track alone tells that
    // something is running. With 30 done out of 120, the bar is a quarter full.
    if (model.RunningSize() > 0)
        imgProgress_->DrawProgressBar(model.RunningDone(), model.RunningSize());
}

// Chooses between the session's last text and the totals of the running transfers. The totals only
// replace what is shown, never sessionStatus_, so the session's text returns when the transfers
// end or the session gets busy.
void TfrmVYX::ShowStatusLine() {
    QString text = sessionStatus_;
    if (transferPage_ && SessionIdle()) {
        const TransferListModel &model = transferPage_->Model();
        const QString transfers = RunningTransfersText(model.RunningDownloads(), model.RunningUploads(),
                                                       model.RunningDone(), model.RunningSize());
        if (!transfers.isEmpty())
            text = transfers;
    }
    if (text == lblStatus_->Caption())
        return;
    lblStatus_->SetCaption(text);
    // The label may shorten its caption to fit, so the tooltip carries the full text.
    lblStatus_->setToolTip(text);
}

void TfrmVYX::ActionSearch() {
    if (!session_.IsSignedIn())
        return;
    // The key leaves the search page only when no search is running. While one is, it goes through
    // imgSearchClick again, which keeps the page and puts the focus into the search text.
    if (ShownPage() != SessionPage::Search || searchFrame_->Searching()) {
        // A key has no disabled look, so the button's state is asked instead: where the button may
        // not be pressed, the key does nothing either.
        if (imgSearch_->isEnabled())
            imgSearchClick();
    } else {
        imgFilesClick();
    }
}

// ---- window-level actions ---------------------------------------------------------------

void TfrmVYX::imgMaximizeClick() {
    // The button that takes the place of the pressed one takes its keyboard focus too:
    // hiding the pressed one would hand the focus on to the next one, Close.
    TESimageFM *pressed = maximised_ ? imgRestore_ : imgMaximize_;
    TESimageFM *shown = maximised_ ? imgMaximize_ : imgRestore_;
    const bool hadFocus = focusWidget() == pressed;
    if (maximised_) {
        maximised_ = false;
        // Show, focus, hide, in this order: a hidden button cannot take the focus at once, and
        // hiding the pressed one first would already have passed the focus on.
        imgMaximize_->show();
        if (hadFocus)
            shown->setFocus(Qt::TabFocusReason);
        imgRestore_->hide();
        setGeometry(savedBounds_);
        return;
    }
    // Maximising is done here by setting the geometry, not through Qt's window state, so the old
    // bounds have to be kept by hand and maximised_ is the only record of it.
    savedBounds_ = geometry();
    const QRect work = WorkArea();
    // An open help panel keeps its room beside the window: with a work width of 1920 and a panel
    // of 300, the window gets 1620.
    setGeometry(work.left(), work.top(), work.width() - (helpShown_ ? HelpWidth() : 0), work.height());
    imgRestore_->show();
    imgRestore_->raise();
    if (hadFocus)
        shown->setFocus(Qt::TabFocusReason);
    imgMaximize_->hide();
    maximised_ = true;
}

// Goes through all top-level windows, so that the help panel and open dialogs do not stay behind
// on the screen. Hidden windows are left out, as showMinimized would make them appear in the
// taskbar.
void TfrmVYX::imgMinimiseClick() {
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->showMinimized();
}

void TfrmVYX::imgHelpClick() {
    if (!help_)
        return;
    if (!helpShown_) {
        // A maximised window gives up the panel's width and counts as a normal one from then on.
        // Closing the panel does not widen it again, and the next press on Maximize saves this
        // narrower geometry as the one to return to.
        if (maximised_) {
            maximised_ = false;
            imgRestore_->hide();
            imgMaximize_->show();
            const QRect work = WorkArea();
            setGeometry(work.left(), work.top(), work.width() - HelpWidth(), work.height());
        } else {
            // The panel slides out beside the right edge: a window too far right makes room by
            // moving left, so the panel stays on the screen.
            const QRect work = WorkArea();
            // How far the panel would pass the right edge of the work area. With x 1000, a width
            // of 800, a panel of 300 and a work area from 0 to 1920, that is 2100 less 1920, or
            // 180, and the window moves to 820. It never moves past the left edge, even if the
            // panel then does not fit entirely.
            const int overflow = x() + width() + HelpWidth() - (work.x() + work.width());
            if (overflow > 0)
                move(qMax(work.left(), x() - overflow), y());
        }
        // The page is loaded only on opening, before the panel is toggled into view. Signed out,
        // it gets an empty name and password; the signedIn handler loads it again after a sign-in.
        help_->OpenHelpPage(session_.IsSignedIn() ? session_.UserName() : QString(),
                            session_.IsSignedIn() ? session_.Password() : QString(), session_.BuddyAccount());
    }
    help_->ToggleHelp();
    helpShown_ = !helpShown_;
    UpdatePages();
}

// Sets a definite state instead of toggling, so it gives the same result whether or not the panel
// was open.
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
    // Remembered because the session may still be signed in after the call, and because there may
    // have been nothing to log out from. In both cases the logout page and the offer to forget are
    // left out.
    const bool wasSignedIn = session_.IsSignedIn();
    session_.Logout();
    if (!wasSignedIn || session_.IsSignedIn())
        return;
    if (help_)
        help_->OpenLogoutPage();
    // The name is read after the logout, so the session has to keep it beyond that point.
    rememberMe_->OfferToForget(session_.UserName());
}

void TfrmVYX::StartRememberedSignIn() {
    rememberMe_->Start();
}

void TfrmVYX::OnLoginRequested(const QString &userName, const QString &password) {
    // A sign-in waits for the server with events running: Enter or a click meanwhile must not
    // start a second one inside it.
    if (session_.ConnectionStateValue() != StorageSession::NotConnected)
        return;
    // Comes before Login, which does not return until the server has answered. On success the
    // credentials are handed on before the welcome page is cleared. On failure nothing is cleared
    // here; a rejected password is cleared through the passwordRejected signal.
    rememberMe_->SignInStarting();
    if (session_.Login(userName, password)) {
        rememberMe_->SignInAccepted(userName, password);
        welcome_->ClearCredentials();
        UpdatePages();
    }
}

// ---- what the session asks of the window --------------------------------------------------

void TfrmVYX::SetStatusText(const QString &text) {
    sessionStatus_ = text;
    ShowStatusLine();
}

// On the search and transfer pages of a signed-in session the given text is dropped for the page's
// name, which is why their click handlers can pass an empty one.
void TfrmVYX::SetPathLabel(const QString &text) {
    // The search page is named there: the file page's folder (restored after the results
    // file is fetched) is not what the page shows.
    QString shown = text;
    if (session_.IsSignedIn() && ShownPage() == SessionPage::Search)
        shown = GetText(QStringLiteral("search"));
    else if (session_.IsSignedIn() && ShownPage() == SessionPage::Transfers)
        shown = GetText(QStringLiteral("transfers"));
    lblPath_->SetCaption(shown);
    lblPath_->setToolTip(shown);
}

void TfrmVYX::SetBusyCursor(bool on) {
    // Qt keeps override cursors on a stack. Without this test, two calls with true would push two
    // cursors and a single false would leave the wait cursor standing.
    if (on == busyCursor_)
        return;
    busyCursor_ = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmVYX::SetFileControlsEnabled(bool on) {
    filePage_->SetControlsEnabled(on);
    for (QWidget *control : {imgFiles_, imgMail_, imgSearch_})
        control->setEnabled(on);
}

// Shows at most one of the two mail buttons. A full account gets the one for new mail when shown
// is true and the plain one otherwise. A guest gets neither. Signed out, a request to show the
// indicator is ignored and the plain button stands.
void TfrmVYX::SetMailIndicator(bool shown) {
    const bool indicated = shown && session_.IsSignedIn();
    const bool guest = session_.IsSignedIn() && session_.BuddyAccount();
    imgMailGotMail_->setVisible(indicated && !guest);
    // One of the two stands at the mail button's place: Tab and screen readers meet one.
    imgMail_->setVisible(!indicated && !guest);
    if (indicated)
        imgMailGotMail_->raise();
}

void TfrmVYX::CloseHelpPanel() {
    if (helpShown_)
        imgHelpCloseClick();
}

void TfrmVYX::OnSignedOut() {
    CloseHelpPanel();
    welcome_->FocusUserName();
}

// True when the cursor is outside the file list, or when nothing is selected and the cursor has
// moved since the last call. A selection under a cursor inside the list therefore holds the check
// back.
bool TfrmVYX::IdleFolderCheckWanted() {
    const QPoint cursor = QCursor::pos();
    const QWidget &list = FileList().CurrentView();
    const bool outside = !QRect(list.mapToGlobal(QPoint(0, 0)), list.size()).contains(cursor);
    const bool noSelection = FileList().SelectedNames().isEmpty();
    // Both coordinates have to differ to count as moved: from 10, 10 to 15, 12 counts, from 10, 10
    // to 15, 10 does not.
    const bool moved = cursor.x() != lastTickCursor_.x() && cursor.y() != lastTickCursor_.y();
    // Stored on every call, whatever the answer, so each call compares with the one directly
    // before it. An extra call in between would shorten that span.
    lastTickCursor_ = cursor;
    return outside || (noSelection && moved);
}

// ---- moving, sizing, closing --------------------------------------------------------------

void TfrmVYX::closeEvent(QCloseEvent *event) {
    // Whether the program ends is the close request's decision (it may ask first).
    event->ignore();
    emit closeRequested();
}

void TfrmVYX::mousePressEvent(QMouseEvent *event) {
    // Whatever no control covers is caption: pressing there drags the window.
    frame_->StartMove(event->globalPosition().toPoint());
    event->accept();
}

void TfrmVYX::mouseMoveEvent(QMouseEvent *event) {
    frame_->DragTo(event->globalPosition().toPoint());
}

void TfrmVYX::mouseReleaseEvent(QMouseEvent *) {
    frame_->EndDrag();
}

// Lets the border pictures and the labels on them act as the frame of a window that has none from
// the system. Returning true keeps the event from the widget, returning false lets it through.
bool TfrmVYX::eventFilter(QObject *watched, QEvent *event) {
    const bool border = qobject_cast<SkinImage *>(watched) || watched == lblPath_ || watched == lblStatus_ ||
                        watched == lblBusyAnimation_ || watched == imgProgress_;
    const QEvent::Type type = event->type();
    const bool mouseEvent = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                            type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if (!border || !mouseEvent)
        return false;
    // The cast relies on the type test above, since those four types come as mouse events. Global
    // positions are used because the window moves under the cursor, and positions relative to it
    // would shift along.
    const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
    if (watched == imgResize_ && type == QEvent::MouseButtonPress) {
        // Taken here: passed on, the press would reach the window and start a move instead.
        frame_->StartResize(global);
        return true;
    }
    switch (type) {
    case QEvent::MouseButtonDblClick:
        // Only the top band answers a double click, like a title bar. Qt sends the second press of
        // a double click as its own type, so it does not also run the press case below and start a
        // move.
        if (watched == imgTopLeft_ || watched == imgTopMiddle_ || watched == imgTopRight_) {
            imgMaximizeClick();
            return true;
        }
        return false;
    case QEvent::MouseButtonPress:
        frame_->StartMove(global);
        return true;
    case QEvent::MouseMove:
        // The result decides whether the picture still sees the mouse move.
        return frame_->DragTo(global);
    case QEvent::MouseButtonRelease:
        // Ends a move as well as a resize. The release is passed on, so the widget below gets it
        // too.
        frame_->EndDrag();
        return false;
    default:
        return false;
    }
}
