#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>

class QAbstractItemView;
class QAction;
class QLabel;
class QLineEdit;
class QWidget;
class TESimageFM;
class SkinImage;

// Set-up of skinned controls from the view table. Each applier reads the keys formed by
// its prefix K and a suffix ("K.left", "K.normal"); missing keys are logged by the lookups.

struct ButtonPictures {
    QPixmap normal;
    QPixmap rollover;
};

// Pictures a window already holds, by view prefix ("homedir", "toolbar.left"): used
// instead of loading the prefix's pictures by key.
struct SkinTemplates {
    QHash<QString, ButtonPictures> buttons;
    QHash<QString, QPixmap> images;
};

// The picture of K.bitmap, the image sized to it; position from "K.pos" ("left,top") when
// set, else from K.left and K.top.
void PlaceImage(SkinImage *image, const QString &prefix);
// The picture of K.bitmap, the image sized to it.
void SizeImage(SkinImage *image, const QString &prefix);

// Pictures from the templates or K.normal and K.rollover (unreadable ones are logged as
// `Can't load images for "K"`), the button sized to them; position from K.pos; else with
// K.align "right" at K.right from the parent's right edge and K.top, kept there when the
// parent is resized; else N.left and N.top of a second prefix N; else K.left and K.top.
// Then the hint of K, shown and enabled.
void LoadButton(TESimageFM *button, const QString &prefix, const QString &secondPrefix = {},
                const SkinTemplates *templates = nullptr);

// Text cleared; geometry from K.left, K.top, K.width, K.height; font from K.font,
// K.fontsize, K.fontstyle; the hint of K.
void StyleEdit(QLineEdit *edit, const QString &prefix);
// Position, colour (K.color, $00BBGGRR), font; caption K.caption (view table) or empty;
// sized to its text with autoSize, else from K.width and K.height. A TZpLabel keeps the
// caption as its full text.
void StyleLabel(QLabel *label, const QString &prefix, bool autoSize);
// Font from "listview.font", "listview.fontsize", "listview.fontstyle"; a flat single border.
void StyleListView(QAbstractItemView *view);

struct ToolbarParts {
    SkinImage *left = nullptr;
    SkinImage *middle = nullptr;
    SkinImage *right = nullptr;
    TESimageFM *logout = nullptr;    // when asked for
    TESimageFM *newWindow = nullptr; // when asked for
};
// The toolbar background ("toolbar.left", "toolbar.middle" stretched, "toolbar.right")
// across the panel, which takes the left picture's height; with the actions given, the
// "logoutbutton" and "newwindowbutton" buttons running them.
ToolbarParts BuildToolbar(QWidget *panel, QAction *logoutAction, QAction *newWindowAction,
                          const SkinTemplates *templates = nullptr);
// A new image button in the panel placed by LoadButton (K); a click triggers the action.
TESimageFM *AddToolbarButton(QWidget *panel, const QString &prefix, QAction *action,
                             const SkinTemplates *templates = nullptr);

// The control's hint: the text "key.tooltip"; none for an empty key.
void SetTooltip(const QString &key, QWidget *control);
