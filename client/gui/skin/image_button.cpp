/*
 * Draws a picture that reacts to the pointer and turns mouse and keyboard input into clicked.
 * Setters that affect the layout or the picture go through Resize, which settles the size and asks
 * for a repaint; paintEvent then draws from the stored state. Mouse clicks are recognised from a
 * press and a release, while keys and accessibility actions come in through Press. Connecting to
 * clicked is what makes the widget a button: it becomes reachable by Tab and IsPressable turns
 * true.
 */
#include "gui/skin/image_button.h"

#include "gui/skin/image_button_accessible.h"
#include "gui/skin/skin_pictures.h"
#include "gui/skin/skin_style.h"

#include <QAccessible>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kSmallestSide = 5;
constexpr int kDefaultSide = 60;
constexpr int kFocusFrameWidth = 2;

QSize PictureSize(const QPixmap &picture) {
    // A picture of 120x40 pixels at ratio 2 counts as 60x20; a null one counts as 0x0.
    return picture.deviceIndependentSize().toSize();
}

} // namespace

TESimageFM::TESimageFM(QWidget *parent) : QWidget(parent) {
    // The static's initialiser runs once, so the factory is installed with the first button and
    // not again for later ones.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&CreateImageButtonAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    // A plain picture stays out of the Tab order until connectNotify sees a listener.
    setFocusPolicy(Qt::NoFocus);
    resize(kDefaultSide, kDefaultSide);
}

bool TESimageFM::IsPressable() const {
    return isSignalConnected(QMetaMethod::fromSignal(&TESimageFM::clicked));
}

void TESimageFM::Press() {
    // An accessibility action can arrive while the button is disabled, so the state is checked
    // here.
    if (isEnabled())
        emit clicked();
}

void TESimageFM::connectNotify(const QMetaMethod &signal) {
    // TabFocus rather than StrongFocus, so a mouse click does not take the focus.
    if (signal == QMetaMethod::fromSignal(&TESimageFM::clicked))
        setFocusPolicy(Qt::TabFocus);
    QWidget::connectNotify(signal);
}

void TESimageFM::SetPicture1(const QPixmap &picture) {
    picture1_ = picture;
    Resize();
}

void TESimageFM::SetPicture2(const QPixmap &picture) {
    picture2_ = picture;
    Resize();
}

void TESimageFM::SetAutosize(bool on) {
    autosize_ = on;
    Resize();
}

void TESimageFM::SetCaption(const QString &caption) {
    caption_ = caption;
    Resize();
}

void TESimageFM::SetShowCaption(bool on) {
    showCaption_ = on;
    Resize();
}

void TESimageFM::SetCenter(bool on) {
    center_ = on;
    Resize();
}

void TESimageFM::SetColor(const QColor &color) {
    color_ = color;
    Resize();
}

void TESimageFM::SetTransparent(bool on) {
    transparent_ = on;
    Resize();
}

// With autosize the widget takes the larger of both pictures in each direction, so it keeps its
// size on rollover, plus room for the caption. Pictures of 40x30 and 44x28 with a caption 50 wide
// in a font 13 high give 50x45: 30 + 13 + 2 high. Without autosize the present size stays, but not
// below the smallest side.
void TESimageFM::Resize() {
    QSize wanted = size();
    if (autosize_) {
        wanted = PictureSize(picture1_).expandedTo(PictureSize(picture2_));
        if (showCaption_) {
            const QFontMetrics metrics(font());
            wanted.rheight() += metrics.height() + 2;
            wanted.setWidth(qMax(wanted.width(), metrics.horizontalAdvance(caption_)));
        }
    }
    resize(wanted.expandedTo(QSize(kSmallestSide, kSmallestSide)));
    update();
}

QRect TESimageFM::PictureRect(const QPixmap &picture) const {
    const QSize pictureSize = PictureSize(picture);
    // Centred across, at the top. A picture wider than the widget starts left of it: 44 in 40
    // starts at -2 and is cut evenly.
    return QRect(QPoint((width() - pictureSize.width()) / 2, 0), pictureSize);
}

void TESimageFM::DrawPicture(QPainter &painter, const QPixmap &picture) const {
    if (picture.isNull())
        return;
    const QRect target = PictureRect(picture);
    // Without transparency the key colour shows, as the picture was drawn.
    if (!transparent_)
        painter.fillRect(target, QColor::fromRgb(kSkinKeyColour));
    painter.drawPixmap(target, picture);
}

// Later steps paint over earlier ones: background, picture, caption, hot rectangle, and the focus
// frame on top.
void TESimageFM::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), color_);
    QColor textColour = palette().color(QPalette::WindowText);
    if (hot_) {
        if (hotText_)
            textColour = hotColor_;
        // A disabled button, or one without a rollover picture, keeps the normal picture under the
        // mouse.
        DrawPicture(painter, !picture2_.isNull() && isEnabled() ? picture2_ : picture1_);
    } else {
        DrawPicture(painter, picture1_);
    }
    if (showCaption_) {
        painter.setPen(textColour);
        painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, caption_);
    }
    if (hot_ && hotRectangle_) {
        painter.setPen(hotColor_);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches a pixel past the rectangle's width and height, hence the -1.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (hasFocus()) {
        painter.setPen(QPen(SkinColour::kAccent, kFocusFrameWidth));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on its path, so the path is moved in by half the pen's width. At
        // 60x60 it runs from 1 to 59 and the frame covers 0 to 60.
        painter.drawRect(QRectF(rect()).adjusted(kFocusFrameWidth / 2.0, kFocusFrameWidth / 2.0,
                                                 -kFocusFrameWidth / 2.0, -kFocusFrameWidth / 2.0));
    }
}

void TESimageFM::enterEvent(QEnterEvent *event) {
    hot_ = true;
    update();
    QWidget::enterEvent(event);
}

void TESimageFM::leaveEvent(QEvent *event) {
    hot_ = false;
    update();
    QWidget::leaveEvent(event);
}

void TESimageFM::mousePressEvent(QMouseEvent *event) {
    pressed_ = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void TESimageFM::mouseReleaseEvent(QMouseEvent *event) {
    // A click needs the left button pressed here and released inside; dragging off before letting
    // go cancels it.
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared before the signal, so a handler that leads back into the button finds no press
    // pending.
    pressed_ = false;
    if (click)
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void TESimageFM::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    // The base passes this on to mousePressEvent, so the second release of a double click emits
    // clicked again.
    QWidget::mouseDoubleClickEvent(event);
}

void TESimageFM::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on the number pad carries KeypadModifier. Other combinations go on to the base,
        // which leaves them to the parent.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            Press();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void TESimageFM::focusInEvent(QFocusEvent *event) {
    update();
    QWidget::focusInEvent(event);
}

void TESimageFM::focusOutEvent(QFocusEvent *event) {
    update();
    QWidget::focusOutEvent(event);
}

void TESimageFM::changeEvent(QEvent *event) {
    // The caption's measure depends on the font.
    if (event->type() == QEvent::FontChange)
        Resize();
    QWidget::changeEvent(event);
}

// A picture says nothing to a screen reader: the button is named by its hint unless it was
// given a name of its own. A hint taken away while the button cannot be used leaves the name.
bool TESimageFM::event(QEvent *event) {
    // With the hint "Play" the name becomes "Play" and follows a later hint "Pause", because it
    // still equals hintName_. A name set to "Start" in between differs from it and stays.
    if (event->type() == QEvent::ToolTipChange && !toolTip().isEmpty() &&
        (accessibleName().isEmpty() || accessibleName() == hintName_)) {
        hintName_ = toolTip();
        setAccessibleName(hintName_);
    }
    return QWidget::event(event);
}

void CopyButtonPictures(TESimageFM &target, const TESimageFM &source) {
    target.SetPicture1(source.Picture1());
    target.SetPicture2(source.Picture2());
}
