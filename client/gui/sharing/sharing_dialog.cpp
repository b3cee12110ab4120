/*
 * Shows a folder's sharing state, lets the user edit it and sends the differences through changes_
 * when OK is pressed. state_ stays as it was when the dialog opened: the widgets start from it,
 * and later steps compare against it to tell an edited password or a share that is to end. The
 * share box governs the fields under it, and btnOKClick() relies on their enabled state.
 */
#include "gui/sharing/sharing_dialog.h"

#include "core/session/storage_session.h"
#include "core/sharing/sharing_password.h"
#include "core/util/message_box.h"
#include "core/util/tables.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Wide enough for the top text to wrap into a few lines, in the dialog's own font.
constexpr int kContentWidthInCharacters = 46;

QString Text(const char *key) {
    return GetText(QString::fromLatin1(key));
}

} // namespace

TfrmSharing::TfrmSharing(StorageSession &session, const FolderSharingState &state, QWidget *parent)
    : TfrmZpDialog(parent), session_(session), state_(state), changes_(session, state),
      lblTop_(new QLabel(Text("dlg.sharing.label_top"))),
      cbShare_(new QCheckBox(Text("dlg.sharing.checkbox_share"))),
      lblPassword_(new QLabel(Text("dlg.sharing.label_password"))), edPassword_(new QLineEdit),
      btnViewPassword_(new QPushButton(Text("dlg.sharing.view_password"))),
      cbAllowWrite_(new QCheckBox(Text("dlg.sharing.allow_write"))) {
    setWindowTitle(FormatMessage(Text("dlg.sharing.caption"), state.displayName));
    lblTop_->setObjectName(QStringLiteral("lblTop"));
    cbShare_->setObjectName(QStringLiteral("cbShare"));
    lblPassword_->setObjectName(QStringLiteral("lblPassword"));
    edPassword_->setObjectName(QStringLiteral("edPassword"));
    btnViewPassword_->setObjectName(QStringLiteral("btnViewPassword"));
    cbAllowWrite_->setObjectName(QStringLiteral("cbAllowWrite"));

    OuterGroup()->setTitle(Text("dlg.sharing.groupbox_what"));
    OuterGroup()->setLayout(BuildContent());
    edPassword_->setMaxLength(kSharingPasswordMaxLength);
    edPassword_->setEchoMode(QLineEdit::Password);
    // Room for the longest password's mask characters, whatever the font and scale.
    const QChar mask(style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edPassword_));
    // One mask character more than the limit, plus two average characters for the frame and
    // cursor. If the limit were 20, a mask 8 pixels wide and an average character 6, this would
    // give 21 * 8 + 2 * 6 = 180.
    edPassword_->setMinimumWidth(
        edPassword_->fontMetrics().horizontalAdvance(QString(kSharingPasswordMaxLength + 1, mask)) +
        2 * edPassword_->fontMetrics().averageCharWidth());
    lblPassword_->setBuddy(edPassword_);

    // The starting values are set before the signals are connected, so filling in the password
    // does not count as an edit.
    cbShare_->setChecked(state.shared);
    cbAllowWrite_->setChecked(state.shared && !state.isProtected);
    edPassword_->setText(state.shared ? state.currentPassword : QString());
    UpdateEnabling();

    connect(cbShare_, &QCheckBox::clicked, this, &TfrmSharing::cbShareClick);
    cbShare_->installEventFilter(this);
    connect(edPassword_, &QLineEdit::textChanged, this, &TfrmSharing::OnPasswordEdited);
    connect(btnViewPassword_, &QPushButton::clicked, this, &TfrmSharing::btnViewPasswordClick);
    // OK must not close the dialog by itself: btnOKClick() decides, and keeps it open when the
    // password is refused.
    disconnect(OkButton(), &QPushButton::clicked, this, &QDialog::accept);
    connect(OkButton(), &QPushButton::clicked, this, &TfrmSharing::btnOKClick);

    setTabOrder(cbShare_, edPassword_);
    setTabOrder(edPassword_, btnViewPassword_);
    setTabOrder(btnViewPassword_, cbAllowWrite_);
    setTabOrder(cbAllowWrite_, OkButton());
    setTabOrder(OkButton(), CancelButton());
    cbShare_->setFocus();
}

// The widgets were created without a parent. Setting this layout on the group makes them its
// children, and so gives them an owner.
QLayout *TfrmSharing::BuildContent() {
    lblTop_->setWordWrap(true);
    lblTop_->setMinimumWidth(fontMetrics().averageCharWidth() * kContentWidthInCharacters);

    // The password and the write permission belong to the share box: indented under its text.
    const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, cbShare_) +
                       style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, cbShare_);
    auto *details = new QGridLayout;
    details->setContentsMargins(indent, 0, 0, 0);
    details->addWidget(lblPassword_, 0, 0);
    details->addWidget(edPassword_, 0, 1);
    details->addWidget(btnViewPassword_, 0, 2);
    details->addWidget(cbAllowWrite_, 1, 0, 1, 3);
    details->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout;
    layout->addWidget(lblTop_);
    layout->addSpacing(fontMetrics().height() / 2);
    layout->addWidget(cbShare_);
    layout->addLayout(details);
    layout->addStretch(1);
    return layout;
}

void TfrmSharing::UpdateEnabling() {
    const bool sharing = cbShare_->isChecked();
    lblPassword_->setEnabled(sharing);
    edPassword_->setEnabled(sharing);
    cbAllowWrite_->setEnabled(sharing);
    // Only a folder that was already shared when the dialog opened has a stored password to show.
    btnViewPassword_->setEnabled(state_.shared && sharing);
}

void TfrmSharing::cbShareClick() {
    UpdateEnabling();
    // A click takes the user on to the password; Space leaves the focus on the box, so that
    // the next Tab goes to the password rather than past it.
    if (cbShare_->isChecked() && !toggledByKey_)
        edPassword_->setFocus();
    toggledByKey_ = false;
}

// Only takes note of what started the toggle and lets the event go on. The press arrives before
// the click it causes, so cbShareClick() finds the flag already set.
bool TfrmSharing::eventFilter(QObject *watched, QEvent *event) {
    if (watched == cbShare_ && event->type() == QEvent::KeyPress)
        toggledByKey_ = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    else if (watched == cbShare_ && event->type() == QEvent::MouseButtonPress)
        toggledByKey_ = false;
    return TfrmZpDialog::eventFilter(watched, event);
}

// The button shows the password stored on the server, so it only makes sense while the
// edit still holds that password.
void TfrmSharing::OnPasswordEdited(const QString &text) {
    // With "abc" stored, typing "abcd" disables the button and deleting the d enables it again.
    // The second test covers an empty stored password, which an empty edit would otherwise match.
    btnViewPassword_->setEnabled(text == state_.currentPassword && !state_.currentPassword.isEmpty());
}

void TfrmSharing::btnViewPasswordClick() {
    TextRequest request;
    request.caption = Text("dlg_enter_password.caption");
    request.prompt = Text("dlg_enter_password.prompt");
    request.secret = true;
    // Cancelling and an empty answer both end here without a message. Any other answer must equal
    // the session's password before the folder's stored one is shown.
    const QString answer = CurrentPrompts().AskText(request).value_or(QString());
    if (answer.isEmpty())
        return;
    if (answer != session_.Password()) {
        ShowMessageByKey(QStringLiteral("wrong_password"), MessageKind::Error, MessageButtons::Ok);
        return;
    }
    ShowMessageByKey(QStringLiteral("show_password"), MessageKind::Information, MessageButtons::Ok,
                     state_.currentPassword);
}

void TfrmSharing::btnOKClick() {
    changes_.SendWriteAccess(cbAllowWrite_->isChecked());
    // A disabled edit means the share box is not ticked, so no password is sent. For a folder that
    // was shared, the step below then ends the sharing.
    if (edPassword_->isEnabled() && !changes_.SendPassword(edPassword_->text())) {
        edPassword_->setFocus(); // stays open for the user to correct the password
        return;
    }
    if (state_.shared && !cbShare_->isChecked())
        changes_.SendStopSharing();
    // The result tells the caller whether to list the folder again, so OK without a change on the
    // server gives Rejected.
    done(changes_.Changed() ? Accepted : Rejected);
}
