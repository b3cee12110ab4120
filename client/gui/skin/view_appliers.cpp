/*
 * Turns entries of the view and text tables into pictures, positions, fonts, captions and hints of
 * widgets. The helpers at the top build a key from prefix and suffix and look up a value, and the
 * public appliers combine them. Pictures come from the caller's templates when these hold the
 * prefix, otherwise from the picture loader. Order matters in the appliers: a control gets its
 * picture, font or text first, because its size, and for right-aligned buttons its position,
 * follows from that.
 */
#include "gui/skin/view_appliers.h"

#include "core/util/log.h"
#include "core/util/tables.h"
#include "gui/skin/image_button.h"
#include "gui/skin/right_anchor.h"
#include "gui/skin/short_label.h"
#include "gui/skin/skin_fonts.h"
#include "gui/skin/skin_image.h"
#include "gui/skin/skin_pictures.h"
#include "gui/skin/toolbar_background.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <optional>

namespace {

QString Key(const QString &prefix, const char *suffix) {
    return prefix + QLatin1String(suffix);
}

void LogUnreadable(const QString &prefix) {
    Log(QStringLiteral("Can't load images for \"%1\"").arg(prefix));
}

// "left,top"; nothing (and a log line) when the value is not two integers.
std::optional<QPoint> ParsePosition(const QString &key, const QString &value) {
    const QStringList parts = value.split(QLatin1Char(','));
    bool leftOk = false;
    bool topOk = false;
    // "12, 7" gives the point (12, 7), as each part is trimmed; "12" or "12,7,3" has the wrong
    // number of parts and ends in the log line.
    if (parts.size() == 2) {
        const int left = parts[0].trimmed().toInt(&leftOk);
        const int top = parts[1].trimmed().toInt(&topOk);
        if (leftOk && topOk)
            return QPoint(left, top);
    }
    Log(QStringLiteral("Can't read the position \"%1\" of \"%2\"").arg(value, key));
    return std::nullopt;
}

// An unset position and an unreadable one both return nothing, so callers fall back to their other
// keys in either case.
std::optional<QPoint> PositionOfKey(const QString &prefix) {
    const QString key = Key(prefix, ".pos");
    const QString value = GetView(key, false).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return ParsePosition(key, value);
}

QPoint LeftTopOf(const QString &prefix) {
    return QPoint(GetViewInt(Key(prefix, ".left")), GetViewInt(Key(prefix, ".top")));
}

// A template entry wins by being present, even if its pixmap is null; the loader is then not
// asked. The widget supplies the pixel ratio of the screen the picture is for.
QPixmap ImagePicture(const QString &prefix, const QWidget *widget, const SkinTemplates *templates) {
    if (templates && templates->images.contains(prefix))
        return templates->images.value(prefix);
    const SkinPictureLookup lookup =
        LoadSkinPictureOfKey(Key(prefix, ".bitmap"), widget->devicePixelRatioF());
    if (lookup.failed)
        LogUnreadable(prefix);
    return lookup.picture;
}

void ShowPicture(SkinImage *image, const QString &prefix, const SkinTemplates *templates = nullptr) {
    image->SetPicture(ImagePicture(prefix, image, templates));
    image->SizeToPicture();
}

ButtonPictures ButtonPicturesOf(const QString &prefix, const QWidget *button,
                                const SkinTemplates *templates) {
    if (templates && templates->buttons.contains(prefix))
        return templates->buttons.value(prefix);
    const qreal ratio = button->devicePixelRatioF();
    const SkinPictureLookup normal = LoadSkinPictureOfKey(Key(prefix, ".normal"), ratio);
    const SkinPictureLookup rollover = LoadSkinPictureOfKey(Key(prefix, ".rollover"), ratio);
    // One line is logged for the button even when both pictures fail, and whatever the lookups
    // returned is still used.
    if (normal.failed || rollover.failed)
        LogUnreadable(prefix);
    return {normal.picture, rollover.picture};
}

// Tries the explicit position, then right alignment, then left and top. The button must already
// have its final size, because right alignment subtracts its width.
void PlaceButton(TESimageFM *button, const QString &prefix, const QString &secondPrefix) {
    // A button may be loaded again with another prefix, so an anchor from an earlier placement is
    // dropped before a new position is chosen.
    RightAnchor::Detach(button);
    if (const std::optional<QPoint> position = PositionOfKey(prefix)) {
        button->move(*position);
        return;
    }
    if (GetView(Key(prefix, ".align"), false)
            .trimmed()
            .compare(QStringLiteral("right"), Qt::CaseInsensitive) == 0) {
        // Parent 300 wide, button 40 wide and a right margin of 10 put the button at x = 250.
        // Without a parent the width counts as 0.
        const int parentWidth = button->parentWidget() ? button->parentWidget()->width() : 0;
        button->move(parentWidth - button->width() - GetViewInt(Key(prefix, ".right")),
                     GetViewInt(Key(prefix, ".top")));
        RightAnchor::Attach(button);
        return;
    }
    // The second prefix replaces only left and top; position and alignment were looked up under
    // the first one.
    button->move(LeftTopOf(secondPrefix.isEmpty() ? prefix : secondPrefix));
}

SkinImage *NewToolbarImage(QWidget *panel, const QString &prefix, const SkinTemplates *templates) {
    auto *image = new SkinImage(panel);
    image->setObjectName(prefix);
    ShowPicture(image, prefix, templates);
    // Lowering puts the picture behind the panel's present children, such as buttons. The explicit
    // show is needed because a child added to a panel already on screen stays hidden.
    image->lower();
    image->show();
    return image;
}

} // namespace

void PlaceImage(SkinImage *image, const QString &prefix) {
    ShowPicture(image, prefix);
    const std::optional<QPoint> position = PositionOfKey(prefix);
    image->move(position ? *position : LeftTopOf(prefix));
}

void SizeImage(SkinImage *image, const QString &prefix) {
    ShowPicture(image, prefix);
}

void LoadButton(TESimageFM *button, const QString &prefix, const QString &secondPrefix,
                const SkinTemplates *templates) {
    // Pictures and autosizing come before PlaceButton, which reads the button's width.
    const ButtonPictures pictures = ButtonPicturesOf(prefix, button, templates);
    button->SetPicture1(pictures.normal);
    button->SetPicture2(pictures.rollover);
    button->SetAutosize(true);
    PlaceButton(button, prefix, secondPrefix);
    SetTooltip(prefix, button);
    // Earlier hidden or disabled states are overridden, so a caller that wants either has to set
    // it after this call.
    button->setVisible(true);
    button->setEnabled(true);
}

void StyleEdit(QLineEdit *edit, const QString &prefix) {
    // Applying the style again also erases what the user has typed.
    edit->clear();
    edit->setGeometry(GetViewInt(Key(prefix, ".left")), GetViewInt(Key(prefix, ".top")),
                      GetViewInt(Key(prefix, ".width")), GetViewInt(Key(prefix, ".height")));
    edit->setFont(SkinFontOf(prefix, edit->font()));
    SetTooltip(prefix, edit);
    // The hint is the field's only label a screen reader could read.
    edit->setAccessibleName(edit->toolTip());
}

void StyleLabel(QLabel *label, const QString &prefix, bool autoSize) {
    label->move(LeftTopOf(prefix));
    // Working on a copy of the label's palette changes the text colour and keeps its other
    // colours.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ColourFromTable(GetViewInt(Key(prefix, ".color"))));
    label->setPalette(palette);
    label->setFont(SkinFontOf(prefix, label->font()));
    const QString captionKey = Key(prefix, ".caption");
    const QString caption = HasView(captionKey) ? GetView(captionKey) : QString();
    // A TZpLabel takes its text through SetCaption, so this branch must not use setText for it.
    if (auto *shortening = qobject_cast<TZpLabel *>(label))
        shortening->SetCaption(caption);
    else
        label->setText(caption);
    // Comes last because adjustSize measures the text with the font set above.
    if (autoSize)
        label->adjustSize();
    else
        label->resize(GetViewInt(Key(prefix, ".width")), GetViewInt(Key(prefix, ".height")));
}

void StyleListView(QAbstractItemView *view) {
    view->setFont(SkinFontOf(QStringLiteral("listview"), view->font()));
    view->setFrameStyle(QFrame::Box | QFrame::Plain);
    view->setLineWidth(1);
    view->setMidLineWidth(0);
}

ToolbarParts BuildToolbar(QWidget *panel, QAction *logoutAction, QAction *newWindowAction,
                          const SkinTemplates *templates) {
    ToolbarParts parts;
    // A null action creates no button and leaves its pointer in the result null.
    if (logoutAction)
        parts.logout = AddToolbarButton(panel, QStringLiteral("logoutbutton"), logoutAction, templates);
    if (newWindowAction)
        parts.newWindow =
            AddToolbarButton(panel, QStringLiteral("newwindowbutton"), newWindowAction, templates);
    // Created after the buttons but kept below every other child of the panel.
    parts.right = NewToolbarImage(panel, QStringLiteral("toolbar.right"), templates);
    parts.middle = NewToolbarImage(panel, QStringLiteral("toolbar.middle"), templates);
    parts.left = NewToolbarImage(panel, QStringLiteral("toolbar.left"), templates);
    parts.middle->SetStretch(true);
    // The panel's height has to be fixed before Arrange, which gives all three pictures the height
    // of the panel.
    panel->setFixedHeight(parts.left->PictureSize().height());
    auto *background = new ToolbarBackground(panel, parts.left, parts.middle, parts.right);
    // The resize filter acts only on later changes, so the first layout is done by hand.
    background->Arrange();
    return parts;
}

TESimageFM *AddToolbarButton(QWidget *panel, const QString &prefix, QAction *action,
                             const SkinTemplates *templates) {
    auto *button = new TESimageFM(panel);
    button->setObjectName(prefix);
    // The empty second prefix makes left and top come from the button's own prefix.
    LoadButton(button, prefix, {}, templates);
    if (action)
        QObject::connect(button, &TESimageFM::clicked, action, &QAction::trigger);
    return button;
}

void SetTooltip(const QString &key, QWidget *control) {
    // An empty key removes an earlier hint instead of looking up a bare ".tooltip".
    control->setToolTip(key.isEmpty() ? QString() : GetText(key + QStringLiteral(".tooltip"), false));
}
