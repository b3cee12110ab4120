#pragma once

#include <QObject>

// Shift+F10 asks the focused widget for its context menu, as the Menu key does: keyboards
// without a Menu key, and users used to it, reach every context menu of the program.
// Installed on the application, so that every window of the program has it.
class ContextMenuKey : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
