#pragma once

#include <QColor>
#include <QProxyStyle>

// The skin's one palette, for everything the skin pictures do not draw: dialogs, message
// boxes, the file choosers, menus and input fields.
namespace SkinColour {
inline const QColor kFrame{0x1F, 0x2A, 0x36};
inline const QColor kFrameText{0xE8, 0xEE, 0xF4};
inline const QColor kDimmed{0x7D, 0x8B, 0x99};
inline const QColor kContent{0xFF, 0xFF, 0xFF};
inline const QColor kAlternate{0xF6, 0xF8, 0xFA};
inline const QColor kAccent{0x2F, 0x80, 0xED};
inline const QColor kAccentHover{0x5A, 0x9B, 0xF2};
inline const QColor kAccentPressed{0x1F, 0x66, 0xC9};
inline const QColor kAmber{0xF2, 0xA9, 0x3B};
inline const QColor kRed{0xE5, 0x48, 0x4D};
inline const QColor kText{0x1B, 0x1F, 0x24};
inline const QColor kSecondaryText{0x5B, 0x65, 0x70};
} // namespace SkinColour

// The application's style: Fusion in the skin's palette, buttons without stock icons, and
// the message kinds' own signs (a blue "i", an amber "!", a red "×", a blue "?").
class SkinStyle : public QProxyStyle {
    Q_OBJECT
public:
    SkinStyle();

    QPalette standardPalette() const override;
    void polish(QPalette &palette) override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

    // The sign of a message kind, `size` pixels square at the given device pixel ratio.
    static QPixmap MessageSign(StandardPixmap kind, int size, qreal ratio);
};
