/*
 * Builds a frameless window from a heading label above a content layout, and gives the label the
 * work of a title bar. The constructor styles both and makes the dialog the label's event filter;
 * from then on mouse presses, moves and releases on the heading go to frame_, which carries out
 * the move. A changed window title reaches the label through changeEvent. Showing the dialog
 * places it over its parent's window.
 */
#include "gui/skin/headed_dialog.h"

#include "gui/skin/frameless_window.h"
#include "gui/skin/skin_style.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// The band takes the frame's colours; buttons and fields the accent for what is chosen.
QString DialogStyleSheet() {
    using namespace SkinColour;
    // The numbered places take the colours in the order of the arg call. A focus border is one
    // pixel thicker and its padding one pixel smaller (2 + 4 against 1 + 5), so nothing shifts
    // when the focus moves.
    return QStringLiteral(
               "QDialog#headedDialog { border: 1px solid %1; }"
               "QLabel#dialogHeading { background: %1; color: %2; font-weight: bold; padding: 8px 14px; }"
               // Only the prompts' own buttons and field: dialogs placed from the view table
               // keep the sizes their places were measured for.
               "QDialogButtonBox QPushButton { background: %3; color: %4; border: 1px solid #C9D2DC;"
               " border-radius: 4px; padding: 5px 16px; min-width: 64px; }"
               "QDialogButtonBox QPushButton:hover { border-color: %5; }"
               "QDialogButtonBox QPushButton:focus { border: 2px solid %6; padding: 4px 15px; }"
               "QDialogButtonBox QPushButton:default { background: %6; color: %3; border-color: %6; }"
               "QDialogButtonBox QPushButton:default:hover { background: %5; border-color: %5; }"
               "QDialogButtonBox QPushButton:pressed { background: %7; color: %3; border-color: %7; }"
               "QLineEdit#promptField { border: 1px solid #C9D2DC; border-radius: 3px; padding: 4px; }"
               "QLineEdit#promptField:focus { border: 2px solid %6; padding: 3px; }")
        .arg(kFrame.name(), kFrameText.name(), kContent.name(), kText.name(), kAccentHover.name(),
             kAccent.name(), kAccentPressed.name());
}

} // namespace

HeadedDialog::HeadedDialog(QWidget *parent, const QString &title)
    : QDialog(parent), frame_(new FramelessWindow(*this)), heading_(new QLabel(title, this)),
      body_(new QVBoxLayout) {
    setObjectName(QStringLiteral("headedDialog"));
    // Adding to the flags keeps those QDialog has set. It is done before the first show, as
    // changing the flags hides a visible window.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // This can call changeEvent at once, which uses heading_, so the label has to exist by now.
    setWindowTitle(title);
    setStyleSheet(DialogStyleSheet());
    heading_->setObjectName(QStringLiteral("dialogHeading"));
    // Otherwise QLabel could take a title with tags in it for rich text.
    heading_->setTextFormat(Qt::PlainText);
    heading_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    heading_->installEventFilter(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1); // inside the border
    outer->setSpacing(0);
    outer->addWidget(heading_);
    body_->setContentsMargins(16, 14, 16, 14);
    body_->setSpacing(12);
    outer->addLayout(body_, 1);
}

void HeadedDialog::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        heading_->setText(windowTitle());
}

bool HeadedDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched != heading_)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Global positions, because the heading moves with the window and its local ones would
        // shift during the move.
        frame_->StartMove(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        return true;
    case QEvent::MouseMove:
        // False when no drag is under way; the label then handles the event as usual.
        return frame_->DragTo(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
    case QEvent::MouseButtonRelease:
        return frame_->EndDrag();
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void HeadedDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (QWidget *owner = parentWidget()) {
        QRect frame = frameGeometry();
        // A 300x200 dialog over a window of 800x600 at (100, 100) gets the centre (499, 399) and
        // so the top left (350, 300).
        frame.moveCenter(owner->window()->frameGeometry().center());
        move(frame.topLeft());
    }
}
