/*
 * Asks for mail recipients and a message, and keeps them only when the recipients pass the check.
 * The constructor fills the base dialog's group and redirects its OK button to btnOKClick, which
 * cleans, checks, stores and then accepts. The stored values outlive a cancelled later showing, so
 * a caller must look at the dialog's result before using them.
 */
#include "gui/mail/mail_link_dialog.h"

#include "core/mail/mail_link_rules.h"
#include "core/util/message_box.h"
#include "core/util/tables.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString Text(const char *key) {
    return GetText(QString::fromLatin1(key));
}

} // namespace

TdlgMailLink::TdlgMailLink(QWidget *parent)
    : TfrmZpDialog(parent), lblEmailUse_(new QLabel(Text("dlg.maillink.label.use"))),
      lblEmail_(new QLabel(Text("dlg.maillink.label.email"))), edEmail_(new QLineEdit),
      lblMessage_(new QLabel(Text("dlg.maillink.label.message"))), memMessage_(new QPlainTextEdit) {
    setObjectName(QStringLiteral("dlgMailLink"));
    setWindowTitle(Text("dlg.maillink.caption"));
    lblEmailUse_->setObjectName(QStringLiteral("lblEmailUse"));
    lblEmail_->setObjectName(QStringLiteral("lblEmail"));
    edEmail_->setObjectName(QStringLiteral("edEmail"));
    lblMessage_->setObjectName(QStringLiteral("lblMessage"));
    memMessage_->setObjectName(QStringLiteral("memMessage"));
    OkButton()->setText(Text("dlg.maillink.button.send"));
    CancelButton()->setText(Text("dlg.maillink.button.cancel"));
    lblEmail_->setBuddy(edEmail_);
    lblMessage_->setBuddy(memMessage_);
    // Tab leaves the message box instead of typing a tab, so the buttons can be reached from the
    // keyboard.
    memMessage_->setTabChangesFocus(true);

    auto *fields = new QVBoxLayout;
    fields->addWidget(lblEmailUse_);
    fields->addWidget(lblEmail_);
    fields->addWidget(edEmail_);
    fields->addSpacing(6);
    fields->addWidget(lblMessage_);
    fields->addWidget(memMessage_, 1);
    // The labels and boxes were made without a parent; setting the layout makes the group their
    // owner.
    OuterGroup()->setLayout(fields);
    // The two buttons stand in the middle under the fields.
    if (auto *buttons = qobject_cast<QHBoxLayout *>(Body()->itemAt(Body()->count() - 1)->layout()))
        buttons->insertStretch(0, 1);
    setMinimumSize(403, 287);

    // The base connection has to go: with it, a click on OK would close the dialog even for
    // refused recipients.
    disconnect(OkButton(), &QPushButton::clicked, this, &QDialog::accept);
    connect(OkButton(), &QPushButton::clicked, this, &TdlgMailLink::btnOKClick);
    setTabOrder(edEmail_, memMessage_);
    setTabOrder(memMessage_, OkButton());
    setTabOrder(OkButton(), CancelButton());
}

void TdlgMailLink::showEvent(QShowEvent *event) {
    TfrmZpDialog::showEvent(event);
    // Each showing starts with empty boxes, so text put into them beforehand is lost. The results
    // of the last accepted showing stay.
    edEmail_->clear();
    memMessage_->clear();
    edEmail_->setFocus();
}

void TdlgMailLink::btnOKClick() {
    const QString recipients = CleanRecipients(edEmail_->text());
    if (!AcceptRecipients(recipients)) {
        // The message gets the cleaned recipients, while the box keeps what was typed for
        // correction.
        ShowMessageByKey(QStringLiteral("bademail"), MessageKind::Error, MessageButtons::Ok, recipients);
        edEmail_->setFocus();
        return;
    }
    // Both results are stored before accept(), because code reacting to the acceptance may read
    // them at once.
    recipients_ = recipients;
    message_ = ConvertMailMessage(memMessage_->toPlainText());
    accept();
}
