#pragma once

#include <QObject>

class SkinImage;
class QWidget;

// The player's volume bar: a background picture and a slider picture over it, placed from
// the view table. A press or a drag on the bar, or a drag of the slider, picks a volume
// (0 to 100) from the pointer's place in the bar.
class VolumeBar : public QObject {
    Q_OBJECT
public:
    explicit VolumeBar(QWidget &window);

    // Moves the slider to show the volume.
    void Show(int volume);
    SkinImage *Background() const { return background_; }
    SkinImage *Slider() const { return slider_; }

signals:
    void volumePicked(int volume);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PickAt(int xInWindow);

    SkinImage *background_;
    SkinImage *slider_;
    int leftMargin_;
    int rightMargin_;
    bool dragging_ = false;
};
