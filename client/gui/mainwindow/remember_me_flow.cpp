/*
 * Fills the welcome page with a remembered sign-in and submits it after a short countdown the user
 * can stop. Recall() answers through a signal; OnRecalled() then fills the boxes and starts the
 * single-shot timer, whose timeout signs in through the page itself. The flag automatic_ is set
 * around that call, and the refusal and acceptance handlers read it to tell the remembered
 * password from a typed one.
 */
#include "gui/mainwindow/remember_me_flow.h"

#include "core/session/storage_session.h"
#include "core/signin/remembered_sign_in.h"
#include "core/util/log.h"
#include "core/util/message_box.h"
#include "gui/help/welcome_frame.h"

#include <QLineEdit>

RememberMeFlow::RememberMeFlow(TWelcomeFrame &welcome, StorageSession &session, RememberedSignIn &remembered,
                               QObject *parent)
    : QObject(parent), welcome_(welcome), session_(session), remembered_(remembered) {
    countdown_.setSingleShot(true);
    countdown_.setInterval(kDelayMs);
    welcome_.SetRememberOffered(remembered_.Offered());
    welcome_.SetRememberWanted(!remembered_.RememberedUser().isEmpty());
    connect(&countdown_, &QTimer::timeout, this, &RememberMeFlow::SignInRemembered);
    connect(&remembered_, &RememberedSignIn::recalled, this, &RememberMeFlow::OnRecalled);
    connect(&welcome_, &TWelcomeFrame::autoSignInCancelled, this, &RememberMeFlow::Stop);
    // Typing into the boxes meanwhile is the user's own sign-in.
    for (QLineEdit *box : {&welcome_.UserNameBox(), &welcome_.PasswordBox()})
        connect(box, &QLineEdit::textEdited, this, [this] {
            if (Waiting())
                Stop();
        });
    // A password changed on the server since: tried once, then forgotten.
    connect(&session_, &StorageSession::passwordRejected, this, [this] {
        // A refused password that the user typed leaves the remembered one alone.
        if (!automatic_)
            return;
        Log(QStringLiteral("The remembered password was refused; it is forgotten"));
        remembered_.Forget();
        welcome_.SetRememberWanted(false);
    });
}

void RememberMeFlow::Start() {
    remembered_.Recall();
}

void RememberMeFlow::OnRecalled(const QString &userName, const QString &password) {
    // Someone began a sign-in of their own meanwhile.
    if (session_.ConnectionStateValue() != StorageSession::NotConnected)
        return;
    welcome_.UserNameBox().setText(userName);
    welcome_.PasswordBox().setText(password);
    welcome_.SetRememberWanted(true);
    welcome_.ShowAutoSignIn(userName);
    countdown_.start();
}

void RememberMeFlow::Stop() {
    countdown_.stop();
    welcome_.HideAutoSignIn();
    welcome_.FocusUserName();
}

void RememberMeFlow::SignInRemembered() {
    welcome_.SetAutoSignInCancellable(false);
    // Must be set before SignInNow(), and it covers only results reported while that call runs.
    automatic_ = true;
    welcome_.SignInNow();
    automatic_ = false;
    welcome_.HideAutoSignIn();
}

void RememberMeFlow::SignInAccepted(const QString &userName, const QString &password) {
    countdown_.stop();
    welcome_.HideAutoSignIn();
    // The remembered password itself served: nothing to change.
    if (!remembered_.Offered() || automatic_)
        return;
    // With the box unticked, whichever user is stored is forgotten, even if another one has just
    // signed in.
    if (welcome_.RememberWanted())
        remembered_.Remember(userName, password);
    else if (!remembered_.RememberedUser().isEmpty())
        remembered_.Forget();
}

void RememberMeFlow::OfferToForget(const QString &userName) {
    // Signing out as someone other than the remembered user asks nothing.
    if (userName.isEmpty() || remembered_.RememberedUser() != userName)
        return;
    if (ShowMessageByKey(QStringLiteral("forgetpassword"), MessageKind::Warning, MessageButtons::YesNo,
                         userName) != MessageResult::Yes)
        return;
    remembered_.Forget();
    welcome_.SetRememberWanted(false);
}
