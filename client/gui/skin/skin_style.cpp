/*
 * Lays the skin's colours and message signs over Qt's Fusion style, which still draws the
 * controls. Palette requests get the fixed skin palette, and the four message box icons are
 * painted on demand. Other hints and icons pass on to the base style.
 */
#include "gui/skin/skin_style.h"

#include <QPainter>
#include <QStyleFactory>

// QProxyStyle takes ownership of the style created here.
SkinStyle::SkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QPalette SkinStyle::standardPalette() const {
    using namespace SkinColour;
    // This constructor derives the remaining roles from a button and a window colour; the calls
    // below then replace the ones the skin fixes.
    QPalette palette(kText, kAlternate);
    palette.setColor(QPalette::Window, kContent);
    palette.setColor(QPalette::WindowText, kText);
    palette.setColor(QPalette::Base, kContent);
    palette.setColor(QPalette::AlternateBase, kAlternate);
    palette.setColor(QPalette::Text, kText);
    palette.setColor(QPalette::Button, kAlternate);
    palette.setColor(QPalette::ButtonText, kText);
    palette.setColor(QPalette::Highlight, kAccent);
    palette.setColor(QPalette::HighlightedText, kContent);
    palette.setColor(QPalette::Link, kAccent);
    palette.setColor(QPalette::PlaceholderText, kDimmed);
    palette.setColor(QPalette::ToolTipBase, kFrame);
    palette.setColor(QPalette::ToolTipText, kFrameText);
    // Must follow the calls above: setColor without a group writes the disabled group too and
    // would undo the dimming.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, kDimmed);
    return palette;
}

// Replaces the incoming palette whole, so colours set in it beforehand are lost.
void SkinStyle::polish(QPalette &palette) {
    palette = standardPalette();
}

int SkinStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                         QStyleHintReturn *returnData) const {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QIcon SkinStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const {
    switch (icon) {
    case SP_MessageBoxInformation:
    case SP_MessageBoxWarning:
    case SP_MessageBoxCritical:
    case SP_MessageBoxQuestion: {
        QIcon sign;
        // One pixmap for each pixel density lets QIcon choose the sharp one for the screen.
        sign.addPixmap(MessageSign(icon, 32, 1.0));
        sign.addPixmap(MessageSign(icon, 32, 2.0));
        return sign;
    }
    default:
        return QProxyStyle::standardIcon(icon, option, widget);
    }
}

// Paints a coloured disc with a white-space margin of one unit and a bold mark in its centre. The
// starting values serve the information sign, and a question changes only the mark.
QPixmap SkinStyle::MessageSign(StandardPixmap kind, int size, qreal ratio) {
    using namespace SkinColour;
    QColor disc = kAccent;
    QString mark = QStringLiteral("i");
    if (kind == SP_MessageBoxWarning) {
        disc = kAmber;
        mark = QStringLiteral("!");
    } else if (kind == SP_MessageBoxCritical) {
        disc = kRed;
        mark = QStringLiteral("\u00D7");
    } else if (kind == SP_MessageBoxQuestion) {
        mark = QStringLiteral("?");
    }
    // Size 32 at ratio 2 allocates 64x64 pixels, while the painter still works in 32 units, so the
    // drawing below needs no scaling.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, so it is cleared before the disc is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // Scales the mark with the sign: size 32 gives 20. Multiplying first keeps the integer
    // division from dropping to zero.
    font.setPixelSize(size * 5 / 8);
    painter.setFont(font);
    painter.setPen(kContent);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, mark);
    return pixmap;
}
