#pragma once

#include <QColor>
#include <QWidget>

class FramelessWindow;
class QAction;
class QListWidget;
class QMenu;
class TESimageFM;
class SkinImage;
class TfrmPlayer;

// The player's playlist window: a skinned frame as wide as the player, docked under it,
// resizable in height, around a list of the tracks (the current one in its own colour, the
// duration at the right). Keys go to the player's map, except the arrows, which move in
// the list.
class TfrmPlaylist : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 13;

    explicit TfrmPlaylist(TfrmPlayer &player);

    // Reloads the rows from the playlist and keeps the selection.
    void Refresh();
    QListWidget &List() { return *list_; }
    // "Remove from playlist": usable when rows are selected and the current track is not
    // among them.
    bool RemoveAllowed() const;
    void RemoveSelected();

signals:
    void moved();

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildFrame();
    void BuildList();
    void LayOut();
    SkinImage *FramePiece(const char *name, const QString &prefix, bool stretch);

    TfrmPlayer &player_;
    FramelessWindow *frame_;
    SkinImage *imgTop_;
    SkinImage *imgBottom_;
    SkinImage *imgLeft_;
    SkinImage *imgRight_;
    SkinImage *imgResize_;
    TESimageFM *imgClose_ = nullptr;
    QListWidget *list_ = nullptr;
    QMenu *menu_;
    QAction *remove_;
    QColor normalColour_;
    QColor currentColour_;
    QColor selectedColour_;
};
