/*
 * Paints the start-up picture once and then only shows the result. The constructor loads the skin
 * picture for the screen's pixel ratio, or makes a plain one, draws the version text into it, then
 * takes the window's size and shape from it. Each paint event just copies the stored picture.
 */
#include "app/splash_window.h"

#include "core/util/log.h"
#include "core/util/process_services.h"
#include "gui/skin/skin_fonts.h"
#include "gui/skin/skin_pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QTransform>

TSplash::TSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Splash"));
    setAttribute(Qt::WA_TranslucentBackground);
    setEnabled(false);
    const QScreen *screen = QGuiApplication::primaryScreen();
    picture_ = LoadSkinPicture(QStringLiteral("splash.png"), screen ? screen->devicePixelRatio() : 1.0);
    if (picture_.isNull()) {
        Log(QStringLiteral("Can't load images for \"splash\""));
        picture_ = QPixmap(568, 227);
        picture_.fill(QColor(0x1F, 0x2A, 0x36));
    }
    QPainter painter(&picture_);
    QFont font(SkinFontFamily(QStringLiteral("Arial")));
    font.setPointSize(8);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    painter.drawText(QPoint(5, 8 + metrics.ascent()), QStringLiteral("Version: ") + GetVersionString());
    painter.end();
    const QSize size = picture_.deviceIndependentSize().toSize();
    resize(size);
    const qreal ratio = picture_.devicePixelRatio();
    // The mask is built in picture pixels but a window's mask is in logical ones: at ratio 2, a
    // mask 1136 wide shrinks to 568.
    setMask(QTransform::fromScale(1 / ratio, 1 / ratio).map(QRegion(MaskFromKey(picture_.toImage()))));
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    // Closing only hides the widget; whoever owns it still frees it.
    QTimer::singleShot(kSelfCloseMs, this, &QWidget::close);
}

void TSplash::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
}
