/*
 * Translates the button's live state into what assistive tools ask for. Nothing is stored here:
 * role, state and actions are read from the widget at each query, so they follow its connections
 * and its enabled state. Qt obtains these objects through the factory at the end.
 */
#include "gui/skin/image_button_accessible.h"

#include "gui/skin/image_button.h"

ImageButtonAccessible::ImageButtonAccessible(TESimageFM *button) : QAccessibleWidget(button) {}

TESimageFM *ImageButtonAccessible::button() const {
    // The cast holds because the constructor accepts no other widget type.
    return static_cast<TESimageFM *>(widget());
}

QAccessible::Role ImageButtonAccessible::role() const {
    return button()->IsPressable() ? QAccessible::Button : QAccessible::Graphic;
}

QAccessible::State ImageButtonAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.hotTracked = button()->IsHot();
    return state;
}

QStringList ImageButtonAccessible::actionNames() const {
    QStringList names = QAccessibleWidget::actionNames();
    if (button()->IsPressable() && button()->isEnabled())
        names.prepend(pressAction());
    return names;
}

void ImageButtonAccessible::doAction(const QString &actionName) {
    // Press checks the enabled state again, since it may have changed after the actions were
    // listed.
    if (actionName == pressAction())
        button()->Press();
    else
        QAccessibleWidget::doAction(actionName);
}

QAccessibleInterface *CreateImageButtonAccessible(const QString &className, QObject *object) {
    // The class name and widget checks guard the cast; null leaves the object to other factories.
    if (className == QLatin1String("TESimageFM") && object && object->isWidgetType())
        return new ImageButtonAccessible(static_cast<TESimageFM *>(object));
    return nullptr;
}
