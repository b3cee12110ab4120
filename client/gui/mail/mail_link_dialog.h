#pragma once

#include "gui/skin/ok_cancel_dialog.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// Mailing links to files: the recipients and a message. OK closes the dialog only for
// recipients that may be sent ("bademail" otherwise, and the recipients keep the focus);
// the cleaned recipients and the message as the server takes it are then kept.
class TdlgMailLink : public TfrmZpDialog {
    Q_OBJECT
public:
    explicit TdlgMailLink(QWidget *parent = nullptr);

    QString Recipients() const { return recipients_; }
    QString Message() const { return message_; }
    QLineEdit *EmailEdit() const { return edEmail_; }
    QPlainTextEdit *MessageEdit() const { return memMessage_; }

    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *lblEmailUse_;
    QLabel *lblEmail_;
    QLineEdit *edEmail_;
    QLabel *lblMessage_;
    QPlainTextEdit *memMessage_;
    QString recipients_;
    QString message_;
};
