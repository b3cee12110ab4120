#pragma once

#include "relay/network/credentials.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Proxy authorization required": name and password for the HTTP proxy. OK stores them
// (and the token made from them), Cancel clears the stored credentials, closing the
// window otherwise leaves them as they were.
class CredentialsDialog : public QDialog {
public:
    CredentialsDialog(const QString &proxyHost, CredentialStore &store);

private:
    void Accept();
    void Cancel();

    CredentialStore &store_;
    QLabel *proxyLabel_;
    QLineEdit *nameEdit_;
    QLineEdit *passwordEdit_;
};

// The prompt of the relay program: shows the dialog on the main thread (served by
// MainThreadTasks) while the asking thread waits. Without a display that really opens
// nobody can answer: the request counts as Cancel and the prompt says nobody was asked.
std::shared_ptr<CredentialsPrompt> MakeDialogCredentialsPrompt();
