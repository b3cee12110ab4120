#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// A view-table colour ($00BBGGRR as an integer) as a QColor.
QColor ColorFromViewInt(int bgr);

// The progress bar of the status area, as wide as the transfer's share of the bar area. With
// the skin's pictures it is the track (shown from a transfer's start to its end, so even a
// short transfer shows a bar) and the fill over the share; without them a bar of alternating
// one-pixel lines in the two bar colours, framed in black. The window places it at the bar
// area's top-left corner.
class TransferProgressBar : public QWidget {
    Q_OBJECT
public:
    // Colours and size from the view table ("progress.*").
    explicit TransferProgressBar(QWidget *parent = nullptr);

    void SetColors(const QColor &odd, const QColor &even);
    // The bar area: the widest the bar gets, and its height.
    void SetBarArea(int width, int height);
    // The skin's track and fill, drawn over the bar area; null pictures draw the lines.
    void SetPictures(const QPixmap &track, const QPixmap &fill);
    // A transfer starts: the track shows until Clear.
    void ShowTrack();
    void DrawProgressBar(qint64 count, qint64 total);
    void Clear();

    // Width of the bar now drawn; 0 when cleared.
    int BarWidth() const { return barWidth_; }
    bool TrackShown() const { return trackShown_; }

    QSize sizeHint() const override { return {areaWidth_, areaHeight_}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor odd_;
    QColor even_;
    int areaWidth_ = 0;
    int areaHeight_ = 0;
    int barWidth_ = 0;
    bool trackShown_ = false;
    QPixmap track_;
    QPixmap fill_;
};
