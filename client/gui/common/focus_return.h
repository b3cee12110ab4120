#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

// Gives the keyboard back to the widget that had it when a dialog or a locked spell began.
// Without a window manager nobody hands the X input focus back to the main window when a
// dialog closes, and a widget that was disabled meanwhile lost the focus for good: the arrow
// keys, Enter and Esc would reach nothing until the user clicked.
class FocusReturn {
public:
    FocusReturn()
        : widget_(QApplication::focusWidget()), wasActive_(QApplication::activeWindow() != nullptr) {}
    ~FocusReturn() {
        if (!widget_ || !widget_->isVisible())
            return;
        // Only a window that was active before takes the activation back: a program the user
        // has turned to meanwhile keeps it.
        if (wasActive_ && !widget_->window()->isActiveWindow())
            widget_->window()->activateWindow();
        widget_->setFocus(Qt::OtherFocusReason);
    }
    FocusReturn(const FocusReturn &) = delete;
    FocusReturn &operator=(const FocusReturn &) = delete;

private:
    QPointer<QWidget> widget_;
    bool wasActive_;
};
