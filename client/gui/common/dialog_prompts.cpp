#include "gui/common/dialog_prompts.h"

#include "gui/common/focus_return.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

MessageResult DialogPrompts::ShowMessage(const MessageRequest &request) {
    const FocusReturn focus;
    QMessageBox box(parent_);
    box.setWindowTitle(QStringLiteral("Quorix"));
    box.setText(request.text);
    switch (request.kind) {
    case MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    QPushButton *yesToAll = nullptr;
    switch (request.buttons) {
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MessageButtons::YesNoYesToAll:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        yesToAll = box.addButton(QMessageBox::YesToAll);
        box.setDefaultButton(QMessageBox::No); // keeping what is there is the safe answer
        break;
    }
    box.exec();
    if (yesToAll && box.clickedButton() == yesToAll)
        return MessageResult::YesToAll;
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
        return MessageResult::Ok;
    case QMessageBox::Yes:
        return MessageResult::Yes;
    case QMessageBox::No:
        return MessageResult::No;
    default:
        return MessageResult::Cancel; // closed without a button
    }
}

std::optional<QString> DialogPrompts::AskText(const TextRequest &request) {
    const FocusReturn focus;
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent_, request.caption, request.prompt,
                              request.secret ? QLineEdit::Password : QLineEdit::Normal, request.initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> DialogPrompts::ChooseFolder() {
    const FocusReturn focus;
    const QString folder = QFileDialog::getExistingDirectory(parent_, QString(), QDir::homePath());
    return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
}

QStringList DialogPrompts::ChooseFiles() {
    const FocusReturn focus;
    return QFileDialog::getOpenFileNames(parent_, QString(), QDir::homePath());
}
