#pragma once

#include "core/player/next_track.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

class AudioEngine;
class PlayerPlayback;
class QMenu;
class QSystemTrayIcon;
class TESimageFM;
class SkinImage;
class StorageSession;
class TZpLabel;
class TZpPlaylist;
class TfrmPlaylist;
class FramelessWindow;
class QLabel;
class VolumeBar;

// The player window: a borderless skinned window that stays on top, with the transport
// buttons, the track and time labels and the volume bar, and its playlist window docked
// under it. One keyboard map serves both windows. Minimised, it goes to the tray where
// there is one, and minimises like any window where there is none.
class TfrmPlayer : public QWidget {
    Q_OBJECT
public:
    TfrmPlayer(StorageSession &session, QWidget *parent = nullptr);
    ~TfrmPlayer() override;

    PlayerPlayback &Playback() { return *playback_; }
    AudioEngine &Engine() { return *engine_; }
    TfrmPlaylist &PlaylistWindow() { return *playlistWindow_; }

    // A new list for the playlist window (its tags are fetched); with `play`, its first
    // track plays and the player shows.
    void HandOver(const TZpPlaylist &playlist, bool play);
    void ShowPlaylist(bool on);
    bool PlaylistShown() const { return playlistShown_; }
    // Runs a key of the shared map; false when the key is not one of the player's.
    bool RunKey(const QKeyEvent &event, bool fromPlaylist);
    // The close image: stop, close both windows.
    void ClosePlayer();
    void Minimise();
    void Restore();
    // The window edges snap to the screen's work area within this distance.
    static constexpr int kMagnetDistance = 12;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildWindow();
    TESimageFM *Button(const char *name, const QString &prefix, const QString &hintKey,
                       const QString &positionPrefix = {});
    void WireButtons();
    void ListenToPlayback();
    void ShowState(int state);
    void ShowRepeat(RepeatMode mode);
    void ShowShuffle(bool on);
    void ShowMute(bool muted);
    void ShowStatus(const QString &text);
    void Flash(const QString &text);
    void UpdateTime();
    // At the top of the screen's work area, centred.
    void PlaceAtTop();
    void DockPlaylist();
    void FollowPlaylist();
    void BuildTray();
    void ReturnKeyboard();
    QPoint Snapped(const QPoint &position) const;

    std::unique_ptr<AudioEngine> engine_;
    std::unique_ptr<PlayerPlayback> playback_;
    std::unique_ptr<TfrmPlaylist> playlistWindow_;
    FramelessWindow *frame_;
    SkinImage *imgBackground_;
    TESimageFM *imgPrev_;
    TESimageFM *imgPlay_;
    TESimageFM *imgPause_;
    TESimageFM *imgStop_;
    TESimageFM *imgNext_;
    TESimageFM *imgMute_;
    TESimageFM *imgMuted_;
    TESimageFM *imgRepeat_[3];
    TESimageFM *imgShuffle_;
    TESimageFM *imgShuffleOn_;
    TESimageFM *imgShowPlaylist_;
    TESimageFM *imgHidePlaylist_;
    TESimageFM *imgMinimise_;
    TESimageFM *imgClose_;
    TZpLabel *lblInfo_;
    QLabel *lblTime_;
    VolumeBar *volume_;
    QTimer positionTimer_;
    QTimer flashTimer_;
    QSystemTrayIcon *tray_ = nullptr;
    QMenu *trayMenu_ = nullptr;
    bool playlistShown_ = true;
    bool docking_ = false; // a move of one window placing the other
};
