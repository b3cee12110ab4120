#pragma once

#include <QDialog>

class FramelessWindow;
class QLabel;
class QVBoxLayout;

// A dialog in the skin's colours that names itself in a heading band of its own, so its
// title is seen even where no window manager draws one; like the program's other windows it
// has no frame of the window manager's (which would show the title a second time), and the
// heading moves it. It stays on top as the player and its playlist do, so that it opens above
// them. It opens centred on its parent's window.
class HeadedDialog : public QDialog {
    Q_OBJECT
public:
    HeadedDialog(QWidget *parent, const QString &title);

    // Where the dialog's content goes, below the heading.
    QVBoxLayout *Body() const { return body_; }

protected:
    // The heading follows the window title.
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FramelessWindow *frame_;
    QLabel *heading_;
    QVBoxLayout *body_;
};
