/*
 * Builds a borderless window out of panels and pictures and lets its top band drag it. The
 * constructor makes the band panels, fills them with border pictures through BorderImage, and sets
 * the panels in a grid around the centre panel. Every fixed size is read from a picture, so the
 * pictures have to be loaded before the layouts are made. Afterwards eventFilter turns mouse
 * events on the top middle picture into calls on frame_, which carries the state of a drag.
 */
#include "gui/skin/static_form.h"

#include "gui/skin/frameless_window.h"
#include "gui/skin/skin_image.h"
#include "gui/skin/skin_panel.h"
#include "gui/skin/skin_pictures.h"
#include "gui/skin/view_appliers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// Margins and spacing are zeroed because the style's defaults would leave gaps between the
// pictures of a band.
QHBoxLayout *BandLayout(QWidget *band) {
    auto *layout = new QHBoxLayout(band);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

TZpStaticForm::TZpStaticForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto *pnlTop = new TZpPanel(this);
    auto *pnlBottom = new TZpPanel(this);
    auto *pnlLeft = new TZpPanel(this);
    auto *pnlRight = new TZpPanel(this);
    pnlCenter_ = new TZpPanel(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    pnlRight->setObjectName(QStringLiteral("pnlRight"));
    pnlCenter_->setObjectName(QStringLiteral("pnlCenter"));
    // The window has a translucent background, so the centre gets a fill of its own from the
    // palette.
    pnlCenter_->SetColor(palette().color(QPalette::Window));

    imgTopLeft_ = BorderImage(QStringLiteral("imgTopLeft"), QStringLiteral("zp.topLeft"), pnlTop);
    imgTopMiddle_ = BorderImage(QStringLiteral("imgTopMiddle"), QStringLiteral("zp.topMiddle"), pnlTop);
    imgTopRight_ = BorderImage(QStringLiteral("imgTopRight"), QStringLiteral("zp.topRight"), pnlTop);
    imgBottomLeft_ = BorderImage(QStringLiteral("imgBottomLeft"), QStringLiteral("zp.bottomLeft"), pnlBottom);
    imgBottomMiddle_ =
        BorderImage(QStringLiteral("imgBottomMiddle"), QStringLiteral("zp.bottomMiddle"), pnlBottom);
    imgBottomRight_ =
        BorderImage(QStringLiteral("imgBottomRight"), QStringLiteral("zp.bottomRight"), pnlBottom);
    imgLeftMiddle_ = BorderImage(QStringLiteral("imgLeftMiddle"), QStringLiteral("zp.leftMiddle"), pnlLeft);
    imgRightMiddle_ =
        BorderImage(QStringLiteral("imgRightMiddle"), QStringLiteral("zp.rightMiddle"), pnlRight);

    // Corners keep their picture's size while the middle picture takes the remaining width. With
    // corners 20 wide and a window 300 wide, the middle gets 260.
    for (auto [band, left, middle, right] :
         {std::tuple{pnlTop, imgTopLeft_, imgTopMiddle_, imgTopRight_},
          std::tuple{pnlBottom, imgBottomLeft_, imgBottomMiddle_, imgBottomRight_}}) {
        QHBoxLayout *layout = BandLayout(band);
        left->setFixedSize(left->PictureSize());
        right->setFixedSize(right->PictureSize());
        middle->SetStretch(true);
        middle->setMinimumSize(0, 0);
        layout->addWidget(left);
        layout->addWidget(middle, 1);
        layout->addWidget(right);
    }
    // The left corner alone decides the height of each band.
    pnlTop->setFixedHeight(imgTopLeft_->PictureSize().height());
    pnlBottom->setFixedHeight(imgBottomLeft_->PictureSize().height());
    for (auto [side, middle] : {std::pair{pnlLeft, imgLeftMiddle_}, std::pair{pnlRight, imgRightMiddle_}}) {
        middle->SetStretch(true);
        BandLayout(side)->addWidget(middle);
        side->setFixedWidth(middle->PictureSize().width());
    }

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(pnlTop, 0, 0, 1, 3);
    grid->addWidget(pnlLeft, 1, 0);
    grid->addWidget(pnlCenter_, 1, 1);
    grid->addWidget(pnlRight, 1, 2);
    grid->addWidget(pnlBottom, 2, 0, 1, 3);
    // Only the centre cell stretches, so extra space goes to the content and not to the borders.
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);

    frame_ = new FramelessWindow(*this);
    frame_->SetCorners(imgTopLeft_, imgTopRight_, imgBottomLeft_, imgBottomRight_);
    // Only the middle picture is watched: presses on the top corners do not reach this filter.
    imgTopMiddle_->installEventFilter(this);
}

SkinImage *TZpStaticForm::BorderImage(const QString &name, const QString &viewPrefix, QWidget *panel) {
    auto *image = new SkinImage(panel);
    image->setObjectName(name);
    SizeImage(image, viewPrefix);
    return image;
}

// Events of other objects or types are passed on before the cast, which is valid only for the
// three mouse types tested here.
bool TZpStaticForm::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (watched != imgTopMiddle_ ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
        return QWidget::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // Global coordinates are used because the window moves under the pointer during a drag, which
    // would shift local ones.
    const QPoint global = mouse->globalPosition().toPoint();
    // movable_ is tested only at the press, so SetMovable(false) during a drag does not end it
    // here.
    if (type == QEvent::MouseButtonPress && movable_ && mouse->button() == Qt::LeftButton) {
        frame_->StartMove(global);
        return true;
    }
    // A move or release is swallowed only when frame_ reports that it used it; otherwise it goes
    // on to the picture.
    if (type == QEvent::MouseMove && frame_->DragTo(global))
        return true;
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && frame_->EndDrag())
        return true;
    return QWidget::eventFilter(watched, event);
}
