#include "gui/common/context_menu_key.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

bool ContextMenuKey::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
        return QObject::eventFilter(watched, event);
    QWidget *target = QApplication::focusWidget();
    // The key travels up from the focused widget; only the first stop takes it.
    if (target == nullptr || watched != target || !target->isEnabled())
        return QObject::eventFilter(watched, event);
    // Where the Menu key puts the menu: at the widget's text cursor or current item.
    const QPoint position = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, position, target->mapToGlobal(position),
                                key->modifiers());
    QApplication::sendEvent(target, &menuEvent);
    return true;
}
