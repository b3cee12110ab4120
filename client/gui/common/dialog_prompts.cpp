#include "gui/common/dialog_prompts.h"

#include "core/util/tables.h"
#include "gui/common/focus_return.h"
#include "gui/skin/headed_dialog.h"
#include "gui/skin/skin_style.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QString TitleOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Warning:
        return GetText(QStringLiteral("msgtitle.warning"));
    case MessageKind::Error:
        return GetText(QStringLiteral("msgtitle.error"));
    case MessageKind::Confirmation:
        return GetText(QStringLiteral("msgtitle.confirmation"));
    case MessageKind::Information:
        break;
    }
    // Reached for Information and for a value outside the cases above, so every path yields a
    // title.
    return GetText(QStringLiteral("msgtitle.information"));
}

QStyle::StandardPixmap SignOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Warning:
        return QStyle::SP_MessageBoxWarning;
    case MessageKind::Error:
        return QStyle::SP_MessageBoxCritical;
    case MessageKind::Confirmation:
        return QStyle::SP_MessageBoxQuestion;
    case MessageKind::Information:
        break;
    }
    return QStyle::SP_MessageBoxInformation;
}

// A button ends the dialog with its answer past this offset: 0 stays the dialog's own
// "rejected" (Esc, or closed by the window manager).
constexpr int kAnswered = 100;

QPushButton *AddButton(QDialogButtonBox &box, QDialog &dialog, const QString &key, MessageResult result) {
    // ActionRole keeps the box from emitting accepted or rejected for this button, so the click
    // handler below is the only thing that ends the dialog and sets its result code.
    QPushButton *button = box.addButton(GetText(key), QDialogButtonBox::ActionRole);
    QObject::connect(button, &QPushButton::clicked, &dialog,
                     [&dialog, result] { dialog.done(kAnswered + int(result)); });
    return button;
}

// A file chooser of Qt's own inside a headed dialog: the same look everywhere, and a title
// the user sees without a window manager.
QStringList Choose(QWidget *parent, const QString &titleKey, QFileDialog::FileMode mode,
                   const QString &start) {
    const FocusReturn focus;
    HeadedDialog dialog(parent, GetText(titleKey));
    auto *chooser = new QFileDialog(&dialog);
    chooser->setWindowFlags(Qt::Widget); // a part of the headed dialog, not a window of its own
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setFileMode(mode);
    if (mode == QFileDialog::Directory)
        chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setDirectory(start);
    chooser->setSizeGripEnabled(false);
    dialog.Body()->addWidget(chooser);
    chooser->show(); // a dialog starts hidden, also as a part of another window
    QObject::connect(chooser, &QFileDialog::finished, &dialog, &QDialog::done);
    dialog.resize(720, 480);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return chooser->selectedFiles();
}

} // namespace

MessageResult DialogPrompts::ShowMessage(const MessageRequest &request) {
    const FocusReturn focus;
    HeadedDialog dialog(parent_, TitleOf(request.kind));
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    auto *sign = new QLabel(&dialog);
    sign->setPixmap(SkinStyle::MessageSign(SignOf(request.kind), 32, dialog.devicePixelRatioF()));
    sign->setAlignment(Qt::AlignTop);
    row->addWidget(sign);
    auto *text = new QLabel(request.text, &dialog);
    text->setObjectName(QStringLiteral("messageText"));
    text->setTextFormat(Qt::PlainText); // names of files and folders are shown as they are
    text->setWordWrap(true);
    // A long name (elided in the middle) is one word that wrapping cannot break: the text
    // is at least as wide as its widest word, within the screen.
    int widestWord = 0;
    for (const QString &word : request.text.split(QRegularExpression(QStringLiteral("\\s+"))))
        widestWord = qMax(widestWord, text->fontMetrics().horizontalAdvance(word));
    const QScreen *screen = parent_ ? parent_->screen() : QGuiApplication::primaryScreen();
    const int widthLimit = screen ? screen->availableGeometry().width() * 3 / 4 : 800;
    text->setMinimumWidth(qBound(260, widestWord, qMax(260, widthLimit)));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(text, 1);
    dialog.Body()->addLayout(row);

    QDialogButtonBox box(&dialog);
    QList<std::pair<MessageResult, QPushButton *>> buttons;
    const auto add = [&](const char *key, MessageResult result) {
        buttons.append({result, AddButton(box, dialog, QLatin1String(key), result)});
    };
    // What Esc (or closing the dialog) answers: No to a plain question, Cancel elsewhere.
    MessageResult onEscape = MessageResult::Cancel;
    MessageResult preferredResult = MessageResult::Ok;
    switch (request.buttons) {
    case MessageButtons::Ok:
        add("dialog.ok", MessageResult::Ok);
        onEscape = MessageResult::Ok;
        break;
    case MessageButtons::OkCancel:
        add("dialog.ok", MessageResult::Ok);
        add("dialog.cancel", MessageResult::Cancel);
        break;
    case MessageButtons::YesNo:
        add("dialog.yes", MessageResult::Yes);
        add("dialog.no", MessageResult::No);
        onEscape = MessageResult::No;
        preferredResult = MessageResult::Yes;
        break;
    case MessageButtons::YesNoYesToAll:
        add("dialog.yes", MessageResult::Yes);
        // Keeping what is there is the safe answer; Esc stops the whole operation.
        add("dialog.no", MessageResult::No);
        add("dialog.yestoall", MessageResult::YesToAll);
        preferredResult = MessageResult::No;
        break;
    }
    preferredResult = request.preferred.value_or(preferredResult);
    QPushButton *preferred = buttons.first().second;
    for (const auto &[result, button] : buttons)
        if (result == preferredResult)
            preferred = button;
    preferred->setDefault(true);
    preferred->setFocus();
    dialog.Body()->addWidget(&box);
    const int result = dialog.exec();
    return result >= kAnswered ? MessageResult(result - kAnswered) : onEscape;
}

std::optional<QString> DialogPrompts::AskText(const TextRequest &request) {
    const FocusReturn focus;
    HeadedDialog dialog(parent_, request.caption);
    auto *prompt = new QLabel(request.prompt, &dialog);
    // Keeps anything in the prompt that looks like markup from being rendered as rich text.
    prompt->setTextFormat(Qt::PlainText);
    prompt->setWordWrap(true);
    dialog.Body()->addWidget(prompt);
    auto *field = new QLineEdit(request.initial, &dialog);
    field->setObjectName(QStringLiteral("promptField"));
    field->setEchoMode(request.secret ? QLineEdit::Password : QLineEdit::Normal);
    field->setMinimumWidth(300);
    // Selecting the initial text lets the first keystroke replace it.
    field->selectAll();
    dialog.Body()->addWidget(field);
    QDialogButtonBox box(&dialog);
    QPushButton *ok = box.addButton(GetText(QStringLiteral("dialog.ok")), QDialogButtonBox::AcceptRole);
    box.addButton(GetText(QStringLiteral("dialog.cancel")), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    // The standard roles are enough here, as there are only two outcomes; the box turns its button
    // clicks into accepted and rejected.
    QObject::connect(&box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(&box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.Body()->addWidget(&box);
    // Typing goes straight to the field, while Enter still presses Ok because that is the default
    // button.
    field->setFocus();
    // Cancel gives nullopt, whereas Ok on an empty field gives an empty string; callers can tell
    // the two apart.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return field->text();
}

std::optional<QString> DialogPrompts::ChooseFolder() {
    // Downloads tend to go where the last one went.
    const QString start =
        !lastFolder_.isEmpty() && QDir(lastFolder_).exists() ? lastFolder_ : QDir::homePath();
    const QStringList chosen =
        Choose(parent_, QStringLiteral("dlg.choosefolder.caption"), QFileDialog::Directory, start);
    if (chosen.isEmpty())
        return std::nullopt;
    lastFolder_ = chosen.first();
    return chosen.first();
}

QStringList DialogPrompts::ChooseFiles() {
    return Choose(parent_, QStringLiteral("dlg.choosefiles.caption"), QFileDialog::ExistingFiles,
                  QDir::homePath());
}
