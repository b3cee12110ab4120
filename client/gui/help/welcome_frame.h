#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWebEngineView;
class TESimageFM;
class WelcomePageProbe;

// The start page before sign-in: a toolbar with the user name and password boxes and the
// sign-in button, above a browser showing the welcome page (from the web when it answers,
// else the local pages).
class TWelcomeFrame : public QWidget {
    Q_OBJECT
public:
    explicit TWelcomeFrame(QWidget *parent = nullptr);

    // Toolbar, boxes and button from the view table, then the welcome page.
    void InitWelcomePage();
    void LoadWelcomePage();
    // Enabled with the "loginbutton" hint when the credentials are acceptable, else disabled
    // with the "loginbutton.checkuserpass" hint; nothing changes while signed in.
    void UpdateLoginButton(bool signedIn);
    void ClearCredentials();
    void ClearPassword();
    void FocusUserName();
    // Signs in with what the boxes hold, as the sign-in button does.
    void SignInNow() { Login(); }

    // "Remember my password": shown only where a password store answers.
    void SetRememberOffered(bool offered);
    bool RememberWanted() const;
    void SetRememberWanted(bool on);
    // The bar that says a remembered sign-in is under way, with its Cancel.
    void ShowAutoSignIn(const QString &userName);
    void HideAutoSignIn();
    bool AutoSignInShown() const;
    void SetAutoSignInCancellable(bool on);

    QLineEdit &UserNameBox() { return *edUsername_; }
    QLineEdit &PasswordBox() { return *edPassword_; }
    TESimageFM &LoginButton() { return *imgLogin_; }
    QWebEngineView &Browser() { return *wb_; }
    QCheckBox &RememberBox() { return *chkRemember_; }
    QLabel &AutoSignInLabel() { return *lblAutoSignIn_; }
    QPushButton &AutoSignInCancel() { return *btnAutoCancel_; }

signals:
    // The boxes were cleaned of blanks; the session signs in with these.
    void loginRequested(const QString &userName, const QString &password);
    // Cancel on the bar of a remembered sign-in (Esc is the window's, which stops it too).
    void autoSignInCancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Login();

    QWidget *toolbar_;
    QLineEdit *edUsername_;
    QLineEdit *edPassword_;
    TESimageFM *imgLogin_;
    QCheckBox *chkRemember_;
    QWidget *autoBar_;
    QLabel *lblAutoSignIn_;
    QPushButton *btnAutoCancel_;
    QWebEngineView *wb_;
    WelcomePageProbe *probe_;
    bool signedIn_ = false;
};
