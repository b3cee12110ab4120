/*
 * Shows the player as a small frameless window and passes what the user does to PlayerPlayback.
 * Buttons, keys, wheel and volume bar call the playback, and its signals come back to the Show
 * methods, which switch the pictures, so the display follows the playback and not the click. The
 * playlist window is a second top-level window docked below this one, and docking_ keeps the two
 * from answering each other's moves. playlistShown_ records whether the user wants the playlist,
 * apart from whether it is visible now, so it survives minimising and closing.
 */
#include "gui/player/player_window.h"

#include "core/player/player_playback.h"
#include "core/player/playlist.h"
#include "core/util/log.h"
#include "core/util/tables.h"
#include "gui/player/audio_engine.h"
#include "gui/player/playlist_window.h"
#include "gui/player/volume_bar.h"
#include "gui/skin/frameless_window.h"
#include "gui/skin/image_button.h"
#include "gui/skin/short_label.h"
#include "gui/skin/skin_fonts.h"
#include "gui/skin/skin_image.h"
#include "gui/skin/skin_pictures.h"
#include "gui/skin/view_appliers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>

namespace {

const QString kCaption = QStringLiteral("Velmaro Player");

// The string of the key, or the fallback while the string table has none.
QString TextOr(const char *key, const QString &fallback) {
    const QString text = GetText(QLatin1String(key), false);
    return text.isEmpty() ? fallback : text;
}

// A pressed button shows its rollover picture as its normal one.
void SetPressed(TESimageFM *button, bool pressed) {
    // The first call keeps the original picture in a property of the button, because SetPicture1()
    // replaces it. Reading Picture1() anew each time would take the rollover picture for the
    // normal one after the first press.
    const QVariant kept = button->property("normalPicture");
    if (!kept.isValid())
        button->setProperty("normalPicture", button->Picture1());
    const QPixmap normal = button->property("normalPicture").value<QPixmap>();
    button->SetPicture1(pressed && !button->Picture2().isNull() ? button->Picture2() : normal);
}

} // namespace

// The order matters: the playback gets the engine by reference, and ListenToPlayback() connects to
// the volume bar and the playlist window, so both must exist by then. The first state and mute are
// set after the connections, so that their signals reach the buttons.
TfrmPlayer::TfrmPlayer(StorageSession &session, QWidget *parent)
    : QWidget(parent), engine_(std::make_unique<AudioEngine>()),
      playback_(std::make_unique<PlayerPlayback>(session, *engine_)) {
    setObjectName(QStringLiteral("frmPlayer"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(kCaption);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    frame_ = new FramelessWindow(*this);
    BuildWindow();
    PlaceAtTop();
    playlistWindow_ = std::make_unique<TfrmPlaylist>(*this);
    WireButtons();
    ListenToPlayback();
    BuildTray();

    positionTimer_.setInterval(1000);
    connect(&positionTimer_, &QTimer::timeout, this, &TfrmPlayer::UpdateTime);
    flashTimer_.setSingleShot(true);
    flashTimer_.setInterval(1000);
    // Reads the status when the flash ends, so a text that changed meanwhile is the one shown.
    connect(&flashTimer_, &QTimer::timeout, this, [this] { lblInfo_->SetCaption(playback_->StatusText()); });

    playback_->SetState(PlayerPlayback::Stopped);
    ShowRepeat(RepeatMode::Off);
    ShowShuffle(false);
    playback_->SetMute(false, true);
    engine_->Init();
    connect(playlistWindow_.get(), &TfrmPlaylist::moved, this, &TfrmPlayer::FollowPlaylist);
}

TfrmPlayer::~TfrmPlayer() {
    // Silences the stream while the playback and the windows still exist; members are destroyed
    // only after this body.
    engine_->Free();
}

// ---- building ------------------------------------------------------------------------------

void TfrmPlayer::BuildWindow() {
    // Made first because later children are stacked above earlier ones; the buttons and labels
    // would otherwise lie behind the picture.
    imgBackground_ = new SkinImage(this);
    imgBackground_->setObjectName(QStringLiteral("imgBackground"));
    PlaceImage(imgBackground_, QStringLiteral("player.background"));
    imgBackground_->move(0, 0);
    // The picture covers the window and receives the mouse events itself, so dragging has to be
    // picked up in eventFilter().
    imgBackground_->installEventFilter(this);
    // Without a picture the size is empty, and 300 by 100 keeps the window usable.
    setFixedSize(imgBackground_->PictureSize().isEmpty() ? QSize(300, 100) : imgBackground_->PictureSize());
    frame_->SetCorners(imgBackground_, nullptr, nullptr, nullptr); // the whole picture, key-coloured corners

    imgPrev_ = Button("imgPrev", QStringLiteral("player.prev"), QStringLiteral("player.previous"));
    imgPlay_ = Button("imgPlay", QStringLiteral("player.play"), QStringLiteral("player.play"));
    imgPause_ = Button("imgPause", QStringLiteral("player.pause"), QStringLiteral("player.pause"));
    imgStop_ = Button("imgStop", QStringLiteral("player.stop"), QStringLiteral("player.stop"));
    imgNext_ = Button("imgNext", QStringLiteral("player.next"), QStringLiteral("player.next"));
    imgMute_ = Button("imgMute", QStringLiteral("player.mute"), QStringLiteral("player.togglemute"));
    // The last argument is the prefix for the position: the muted picture lies where the mute
    // picture does, and ShowMute() shows one of the two. The repeat, shuffle and playlist pictures
    // are paired the same way.
    imgMuted_ = Button("imgMuted", QStringLiteral("player.muted"), QStringLiteral("player.togglemute"),
                       QStringLiteral("player.mute"));
    imgRepeat_[0] =
        Button("imgRepeatOff", QStringLiteral("player.repeat"), QStringLiteral("player.togglerepeat"));
    imgRepeat_[1] = Button("imgRepeatAll", QStringLiteral("player.repeat.all"),
                           QStringLiteral("player.togglerepeat"), QStringLiteral("player.repeat"));
    imgRepeat_[2] = Button("imgRepeatTrack", QStringLiteral("player.repeat.track"),
                           QStringLiteral("player.togglerepeat"), QStringLiteral("player.repeat"));
    imgShuffle_ =
        Button("imgShuffle", QStringLiteral("player.shuffle"), QStringLiteral("player.toggleshuffle"));
    imgShuffleOn_ = Button("imgShuffleOn", QStringLiteral("player.shuffle.on"),
                           QStringLiteral("player.toggleshuffle"), QStringLiteral("player.shuffle"));
    imgShowPlaylist_ =
        Button("imgShowPlaylist", QStringLiteral("player.playlist"), QStringLiteral("player.toggleplaylist"));
    imgHidePlaylist_ = Button("imgHidePlaylist", QStringLiteral("player.playlist.hide"),
                              QStringLiteral("player.toggleplaylist"), QStringLiteral("player.playlist"));
    imgMinimise_ =
        Button("imgMinimise", QStringLiteral("player.minimise"), QStringLiteral("player.minimize"));
    imgClose_ = Button("imgClose", QStringLiteral("player.close"), QStringLiteral("player.close"));

    lblInfo_ = new TZpLabel(this);
    lblInfo_->setObjectName(QStringLiteral("lblInfo"));
    // Track names are text from outside, and QLabel would otherwise render one that looks like
    // markup as rich text.
    lblInfo_->setTextFormat(Qt::PlainText);
    StyleLabel(lblInfo_, QStringLiteral("player.info"), false);
    lblInfo_->SetShortenCaption(true);
    lblInfo_->installEventFilter(this);
    lblTime_ = new QLabel(this);
    lblTime_->setObjectName(QStringLiteral("lblTime"));
    StyleLabel(lblTime_, QStringLiteral("player.time"), false);
    // Mouse events pass through to what lies below, so the window can be dragged by the time as
    // well.
    lblTime_->setAttribute(Qt::WA_TransparentForMouseEvents);

    volume_ = new VolumeBar(*this);
}

TESimageFM *TfrmPlayer::Button(const char *name, const QString &prefix, const QString &hintKey,
                               const QString &positionPrefix) {
    auto *button = new TESimageFM(this);
    button->setObjectName(QLatin1String(name));
    button->SetAutosize(true);
    LoadButton(button, prefix, positionPrefix);
    button->setToolTip(GetText(hintKey));
    return button;
}

void TfrmPlayer::WireButtons() {
    PlayerPlayback &playback = *playback_;
    connect(imgPrev_, &TESimageFM::clicked, &playback, &PlayerPlayback::Previous);
    connect(imgPlay_, &TESimageFM::clicked, &playback, &PlayerPlayback::PlayButton);
    connect(imgPause_, &TESimageFM::clicked, &playback, &PlayerPlayback::Pause);
    connect(imgStop_, &TESimageFM::clicked, &playback, &PlayerPlayback::Stop);
    connect(imgNext_, &TESimageFM::clicked, &playback, &PlayerPlayback::Next);
    // Both pictures run the same toggle, which asks the playback for its state and does not rely
    // on which picture was pressed.
    for (TESimageFM *mute : {imgMute_, imgMuted_})
        connect(mute, &TESimageFM::clicked, this, [this] { playback_->SetMute(!playback_->Muted(), true); });
    for (TESimageFM *repeat : imgRepeat_)
        connect(repeat, &TESimageFM::clicked, this, [this] {
            // Steps through the three modes and wraps: 0 becomes 1, 1 becomes 2, and 2 becomes (2
            // + 1) % 3 = 0.
            playback_->SetRepeat(static_cast<RepeatMode>((static_cast<int>(playback_->Repeat()) + 1) % 3));
        });
    for (TESimageFM *shuffle : {imgShuffle_, imgShuffleOn_})
        connect(shuffle, &TESimageFM::clicked, this,
                [this] { playback_->SetShuffle(!playback_->Shuffle()); });
    for (TESimageFM *playlist : {imgShowPlaylist_, imgHidePlaylist_})
        connect(playlist, &TESimageFM::clicked, this, [this] { ShowPlaylist(!playlistShown_); });
    connect(imgMinimise_, &TESimageFM::clicked, this, &TfrmPlayer::Minimise);
    connect(imgClose_, &TESimageFM::clicked, this, &TfrmPlayer::ClosePlayer);
    connect(volume_, &VolumeBar::volumePicked, &playback, &PlayerPlayback::SetVolume);
}

void TfrmPlayer::ListenToPlayback() {
    PlayerPlayback &playback = *playback_;
    connect(&playback, &PlayerPlayback::stateChanged, this, &TfrmPlayer::ShowState);
    connect(&playback, &PlayerPlayback::statusChanged, this, &TfrmPlayer::ShowStatus);
    connect(&playback, &PlayerPlayback::flashed, this, &TfrmPlayer::Flash);
    // The bar's own volumePicked goes to the playback, and the volume comes back here, so changes
    // by key or wheel move the bar too.
    connect(&playback, &PlayerPlayback::volumeChanged, volume_, &VolumeBar::Show);
    connect(&playback, &PlayerPlayback::muteChanged, this, &TfrmPlayer::ShowMute);
    connect(&playback, &PlayerPlayback::repeatChanged, this, &TfrmPlayer::ShowRepeat);
    connect(&playback, &PlayerPlayback::shuffleChanged, this, &TfrmPlayer::ShowShuffle);
    connect(&playback, &PlayerPlayback::playlistChanged, playlistWindow_.get(), &TfrmPlaylist::Refresh);
}

void TfrmPlayer::BuildTray() {
    // tray_ then stays null, which is why the methods below test it before each use. When there is
    // a tray, the icon is only prepared here; Minimise() shows it.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    tray_ = new QSystemTrayIcon(
        QIcon(LoadSkinPicture(QStringLiteral("icon_mp3_32.png"), devicePixelRatioF())), this);
    tray_->setToolTip(TextOr("player.name", kCaption));
    trayMenu_ = new QMenu(this);
    trayMenu_->addAction(TextOr("player.restore", QStringLiteral("Show ") + kCaption), this,
                         &TfrmPlayer::Restore);
    trayMenu_->addAction(TextOr("player.close", QStringLiteral("Close ") + kCaption), this,
                         &TfrmPlayer::ClosePlayer);
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Trigger is a single click, so one click or two bring the window back.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            Restore();
    });
}

// ---- what is shown -------------------------------------------------------------------------

void TfrmPlayer::ShowState(int state) {
    // A paused state matches neither branch: the time stays visible and the timer is left as it
    // was.
    if (state == PlayerPlayback::Playing) {
        positionTimer_.start();
        lblTime_->show();
    } else if (state == PlayerPlayback::Stopped || state == PlayerPlayback::Connecting) {
        positionTimer_.stop();
        lblTime_->hide();
    }
    // Play and pause share one place: the one shown is the one that can be pressed.
    const bool going = state == PlayerPlayback::Playing || state == PlayerPlayback::Connecting;
    // Connecting counts as going, so the user can press pause before any sound comes. Paused and
    // stopped both show the play button.
    imgPlay_->setVisible(!going);
    imgPause_->setVisible(going);
    SetPressed(imgStop_, state == PlayerPlayback::Stopped);
    UpdateTime();
}

void TfrmPlayer::ShowRepeat(RepeatMode mode) {
    // The pictures are indexed by the mode's number, so their order in imgRepeat_ must match the
    // values of RepeatMode.
    for (int i = 0; i < 3; ++i)
        imgRepeat_[i]->setVisible(i == static_cast<int>(mode));
}

void TfrmPlayer::ShowShuffle(bool on) {
    imgShuffle_->setVisible(!on);
    imgShuffleOn_->setVisible(on);
}

void TfrmPlayer::ShowMute(bool muted) {
    imgMute_->setVisible(!muted);
    imgMuted_->setVisible(muted);
}

void TfrmPlayer::ShowStatus(const QString &text) {
    // A flash keeps the label until its timer ends, and the timer then fetches the current status.
    // The tooltips change at once.
    if (!flashTimer_.isActive())
        lblInfo_->SetCaption(text);
    lblInfo_->setToolTip(text);
    if (tray_)
        tray_->setToolTip(text);
}

void TfrmPlayer::Flash(const QString &text) {
    lblInfo_->SetCaption(text);
    // Starting a running timer restarts it: flashes at 0 and 600 ms end together at 1600 ms.
    flashTimer_.start();
}

void TfrmPlayer::UpdateTime() {
    lblTime_->setText(playback_->TimeText());
}

// ---- the playlist window and placing -------------------------------------------------------

void TfrmPlayer::ShowPlaylist(bool on) {
    // The wish is stored even while the player is hidden; showEvent() carries it out later.
    playlistShown_ = on;
    imgShowPlaylist_->setVisible(!on);
    imgHidePlaylist_->setVisible(on);
    if (on && isVisible()) {
        // Docked before it is shown, so it does not appear at an old place first.
        DockPlaylist();
        playlistWindow_->show();
    } else {
        playlistWindow_->hide();
    }
}

void TfrmPlayer::PlaceAtTop() {
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centred at the upper edge: in an area 1920 wide starting at 0, a window 300 wide goes to
        // x = (1920 - 300) / 2 = 810.
        move(area.left() + (area.width() - width()) / 2, area.top());
    }
}

void TfrmPlayer::DockPlaylist() {
    // Moving the playlist makes it report a move, which FollowPlaylist() would answer by moving
    // the player. The flag breaks that circle.
    if (docking_)
        return;
    docking_ = true;
    playlistWindow_->move(x(), y() + height());
    docking_ = false;
}

void TfrmPlayer::FollowPlaylist() {
    // The reverse of DockPlaylist(): with the playlist dragged to y = 400 and a player 100 high,
    // the player goes to y = 300. The flag also keeps moveEvent() from snapping the player away
    // from the playlist.
    if (docking_ || !isVisible())
        return;
    docking_ = true;
    move(playlistWindow_->x(), playlistWindow_->y() - height());
    docking_ = false;
}

QPoint TfrmPlayer::Snapped(const QPoint &position) const {
    const QScreen *screen = this->screen();
    if (!screen)
        return position;
    // QRect::right() and bottom() are the last pixel inside, hence the 1 added and taken away. In
    // an area from 0 to 1919, a window 300 wide snaps to x = 1919 + 1 - 300 = 1620. The axes are
    // treated apart, so a corner catches both; left and top are tried first.
    const QRect area = screen->availableGeometry();
    QPoint snapped = position;
    if (qAbs(position.x() - area.left()) <= kMagnetDistance)
        snapped.setX(area.left());
    else if (qAbs(position.x() + width() - 1 - area.right()) <= kMagnetDistance)
        snapped.setX(area.right() + 1 - width());
    if (qAbs(position.y() - area.top()) <= kMagnetDistance)
        snapped.setY(area.top());
    else if (qAbs(position.y() + height() - 1 - area.bottom()) <= kMagnetDistance)
        snapped.setY(area.bottom() + 1 - height());
    return snapped;
}

void TfrmPlayer::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    if (!docking_) {
        // move() raises another move event, and that one docks the playlist at the final place, so
        // this one ends here. The comparison stops the recursion once the position is already
        // snapped.
        if (const QPoint snapped = Snapped(pos()); snapped != pos()) {
            move(snapped);
            return;
        }
    }
    if (playlistWindow_ && playlistWindow_->isVisible())
        DockPlaylist();
}

void TfrmPlayer::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A volume of -1 is replaced by 50 when the window is shown; any other value is kept.
    if (playback_->Volume() == -1)
        playback_->SetVolume(50);
    // Brings back a playlist that minimising or closing hid without clearing playlistShown_.
    ShowPlaylist(playlistShown_);
}

// ---- minimising and closing ----------------------------------------------------------------

void TfrmPlayer::Minimise() {
    if (tray_) {
        tray_->show();
        // Hidden directly and not through ShowPlaylist(false), so that playlistShown_ still tells
        // Restore() to bring it back by way of showEvent().
        playlistWindow_->hide();
        hide();
    } else {
        // Without a tray the window minimises like any other, so it stays reachable.
        playlistWindow_->hide();
        showMinimized();
    }
}

void TfrmPlayer::Restore() {
    if (tray_)
        tray_->hide();
    showNormal();
    raise();
    activateWindow();
}

void TfrmPlayer::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Qt counts a minimised window as visible, so a return from the task bar is recognised by the
    // state change, and the playlist that Minimise() hid is shown again.
    if (event->type() == QEvent::WindowStateChange && !isMinimized() && isVisible() && playlistShown_)
        ShowPlaylist(true);
}

void TfrmPlayer::ClosePlayer() {
    playback_->Stop();
    playlistWindow_->hide();
    // Only closes the window; the object stays and can be shown again by a later HandOver().
    close();
}

void TfrmPlayer::closeEvent(QCloseEvent *event) {
    // The stream is stopped here as well, because a close can come from the window system without
    // passing through ClosePlayer().
    playback_->StopStream();
    // Must be read before the windows are hidden, since a hidden window is no longer active. If
    // the user was working elsewhere, the keyboard stays there.
    const bool hadKeyboard = isActiveWindow() || playlistWindow_->isActiveWindow();
    playlistWindow_->hide();
    if (tray_)
        tray_->hide();
    QWidget::closeEvent(event);
    if (hadKeyboard)
        ReturnKeyboard();
}

// Without a window manager nobody gives the keyboard back when the player closes: the
// program's other window takes it, so its keys work without a click.
void TfrmPlayer::ReturnKeyboard() {
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Skips the player's own two windows, hidden ones, and types such as dialogs, menus and
        // tooltips; the first plain window left gets the keyboard.
        if (window == this || window == playlistWindow_.get() || !window->isVisible() ||
            window->windowType() != Qt::Window)
            continue;
        window->activateWindow();
        return;
    }
}

void TfrmPlayer::HandOver(const TZpPlaylist &playlist, bool play) {
    // With `play` false this is all that happens: the list is replaced, and the window stays as it
    // is.
    playback_->SetPlaylist(playlist);
    if (!play)
        return;
    if (isMinimized() || !isVisible()) {
        // The list the user chose from keeps the keyboard: the player shows beside it.
        setAttribute(Qt::WA_ShowWithoutActivating);
        if (tray_)
            tray_->hide();
        showNormal();
        // Reset at once, or a later Restore() would also show the window without activating it.
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    // The index is taken from the playback's list after SetPlaylist(), so it belongs to the list
    // that is about to play.
    playback_->PlayIndex(playback_->Playlist().CurrentIndex());
}

// ---- keys, wheel and mouse -----------------------------------------------------------------

bool TfrmPlayer::RunKey(const QKeyEvent &event, bool fromPlaylist) {
    // Returns whether the key was used; on false the caller passes it on. With `fromPlaylist` set,
    // Up and Down are refused, so they stay free for the playlist window.
    PlayerPlayback &playback = *playback_;
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    switch (event.key()) {
    case Qt::Key_Up:
        if (fromPlaylist)
            return false;
        // A negative volume counts as 0 before the step: -1 becomes 2, and 99 stops at 100.
        playback.SetVolume(qMin(100, qMax(playback.Volume(), 0) + 2));
        return true;
    case Qt::Key_Down:
        if (fromPlaylist)
            return false;
        playback.SetVolume(qMax(0, playback.Volume() - 2));
        return true;
    case Qt::Key_Space:
    case Qt::Key_E:
    case Qt::Key_P:
        ShowPlaylist(!playlistShown_);
        return true;
    case Qt::Key_Z:
        playback.Previous();
        return true;
    case Qt::Key_4:
        // Only the 4 and 6 of the number pad change the track; the same digits in the upper row
        // are refused.
        if (!keypad)
            return false;
        playback.Previous();
        return true;
    case Qt::Key_X:
        playback.PlayButton();
        return true;
    case Qt::Key_C:
        playback.Pause();
        return true;
    case Qt::Key_V:
        playback.Stop();
        return true;
    case Qt::Key_B:
        playback.Next();
        return true;
    case Qt::Key_6:
        if (!keypad)
            return false;
        playback.Next();
        return true;
    case Qt::Key_M:
        playback.SetMute(!playback.Muted(), true);
        return true;
    case Qt::Key_R:
        playback.SetRepeat(static_cast<RepeatMode>((static_cast<int>(playback.Repeat()) + 1) % 3));
        return true;
    case Qt::Key_S:
        playback.SetShuffle(!playback.Shuffle());
        return true;
    default:
        return false;
    }
}

void TfrmPlayer::keyPressEvent(QKeyEvent *event) {
    // The keypad flag is masked out so that the pad's digits get through, while a key with Ctrl,
    // Alt or Shift goes to QWidget and does not act as a player command.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && RunKey(*event, false))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TfrmPlayer::wheelEvent(QWheelEvent *event) {
    // Qt reports 120 for one usual wheel notch, and each notch is worth 2: a delta of -240 gives
    // -2 notches and takes the volume from 50 to 46. A delta smaller than 120 divides to 0 and
    // changes nothing.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0)
        playback_->SetVolume(qBound(0, qMax(playback_->Volume(), 0) + 2 * notches, 100));
    event->accept();
}

void TfrmPlayer::mousePressEvent(QMouseEvent *event) {
    // Screen coordinates are used because the window moves under the pointer, which would shift
    // coordinates relative to the window during the drag.
    frame_->StartMove(event->globalPosition().toPoint());
    event->accept();
}

void TfrmPlayer::mouseMoveEvent(QMouseEvent *event) {
    frame_->DragTo(event->globalPosition().toPoint());
}

void TfrmPlayer::mouseReleaseEvent(QMouseEvent *) {
    frame_->EndDrag();
}

// The background and the track label are the window's caption.
bool TfrmPlayer::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if ((watched != imgBackground_ && watched != lblInfo_) ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
        return false;
    // The cast is valid only because the test above has let through nothing but the three mouse
    // event types.
    const auto *mouse = static_cast<QMouseEvent *>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        // Other buttons start no drag and go on to the watched widget.
        if (mouse->button() != Qt::LeftButton)
            return false;
        frame_->StartMove(mouse->globalPosition().toPoint());
        return true;
    case QEvent::MouseMove:
        // The event is kept from the watched widget only if DragTo() returns true.
        return frame_->DragTo(mouse->globalPosition().toPoint());
    case QEvent::MouseButtonRelease:
        frame_->EndDrag();
        // The drag ends here, but the widget still receives the release.
        return false;
    default:
        return false;
    }
}
