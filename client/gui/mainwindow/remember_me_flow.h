#pragma once

#include <QObject>
#include <QTimer>

class RememberedSignIn;
class StorageSession;
class TWelcomeFrame;

// The welcome page's "Remember my password": at the start a remembered sign-in fills the
// boxes and says so, waits a moment in which Cancel or Esc stops it, then signs in as the
// button does. A successful sign-in keeps or forgets the password as the box says; a
// remembered password the server refuses is forgotten; a sign-out asks whether to forget it.
class RememberMeFlow : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 2000;

    RememberMeFlow(TWelcomeFrame &welcome, StorageSession &session, RememberedSignIn &remembered,
                   QObject *parent = nullptr);

    // The program's start (not for opening one file): recall and sign in.
    void Start();
    // How long the filled-in page waits before it signs in.
    void SetDelay(int ms) { countdown_.setInterval(ms); }
    // The user stopped it: the boxes stay filled, nothing signs in.
    void Stop();
    bool Waiting() const { return countdown_.isActive(); }
    // A sign-in from the welcome page begins (the remembered one or the user's own).
    void SignInStarting() { countdown_.stop(); }

    // The server accepted these credentials from the welcome page.
    void SignInAccepted(const QString &userName, const QString &password);
    // A sign-out of `userName` ended: offers to forget a remembered password.
    void OfferToForget(const QString &userName);

private:
    void OnRecalled(const QString &userName, const QString &password);
    void SignInRemembered();

    TWelcomeFrame &welcome_;
    StorageSession &session_;
    RememberedSignIn &remembered_;
    QTimer countdown_;
    bool automatic_ = false; // the sign-in under way uses the remembered password
};
