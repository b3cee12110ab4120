/*
 * Shows the volume as a slider picture over a background picture, and turns left presses and drags
 * on them into a percentage. A pick only emits volumePicked; the slider moves when Show is called
 * with a volume. Both pictures are children of the window, so all x values are in its coordinates.
 */
#include "gui/player/volume_bar.h"

#include "core/util/tables.h"
#include "gui/skin/skin_image.h"
#include "gui/skin/view_appliers.h"

#include <QMouseEvent>
#include <cmath>

VolumeBar::VolumeBar(QWidget &window)
    : QObject(&window), background_(new SkinImage(&window)), slider_(new SkinImage(&window)),
      leftMargin_(GetViewIntOr(QStringLiteral("player.volume.slider.leftmargin"), 0)),
      rightMargin_(GetViewIntOr(QStringLiteral("player.volume.slider.rightmargin"), 0)) {
    background_->setObjectName(QStringLiteral("imgVolumeBackground"));
    slider_->setObjectName(QStringLiteral("imgVolumeSlider"));
    PlaceImage(background_, QStringLiteral("player.volume.background"));
    PlaceImage(slider_, QStringLiteral("player.volume.slider"));
    const QString hint = GetText(QStringLiteral("player.volume"));
    background_->setToolTip(hint);
    slider_->setToolTip(hint);
    slider_->raise();
    background_->installEventFilter(this);
    slider_->installEventFilter(this);
}

void VolumeBar::Show(int volume) {
    // Centres the slider on the volume's point between the margins. Background at 50 and 100 wide,
    // margins of 5, slider 10 wide: volume 50 gives 45 + 50 + 5 - 5 = 95.
    const int span = background_->width() - leftMargin_ - rightMargin_;
    const int left = static_cast<int>(std::lround(volume * span / 100.0)) + background_->x() + leftMargin_ -
                     static_cast<int>(std::lround(slider_->width() / 2.0));
    slider_->move(left, slider_->y());
}

void VolumeBar::PickAt(int xInWindow) {
    // At least 1, to avoid dividing by zero. Dragging past either end gives 0 or 100.
    const int width = qMax(1, background_->width());
    const int x = qBound(0, xInWindow - background_->x(), width);
    emit volumePicked(static_cast<int>(std::lround(x * 100.0 / width)));
}

bool VolumeBar::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if ((watched != background_ && watched != slider_) ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
         type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    auto xInWindow = [&] {
        // The slider itself may move during a drag, so its local position is converted to the
        // window's.
        return static_cast<QWidget *>(watched)->mapToParent(mouse->position().toPoint()).x();
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (mouse->button() != Qt::LeftButton)
            return false;
        dragging_ = true;
        // Pressing the slider starts a drag without changing the volume.
        if (watched == background_)
            PickAt(xInWindow());
        return true;
    case QEvent::MouseMove:
        // The button is tested too, in case the release never arrived.
        if (!dragging_ || !(mouse->buttons() & Qt::LeftButton))
            return false;
        PickAt(xInWindow());
        return true;
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        return false;
    default:
        return false;
    }
}
