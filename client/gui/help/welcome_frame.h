#pragma once

#include <QWidget>

class QLineEdit;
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

    QLineEdit &UserNameBox() { return *edUsername_; }
    QLineEdit &PasswordBox() { return *edPassword_; }
    TESimageFM &LoginButton() { return *imgLogin_; }
    QWebEngineView &Browser() { return *wb_; }

signals:
    // The boxes were cleaned of blanks; the session signs in with these.
    void loginRequested(const QString &userName, const QString &password);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Login();

    QWidget *toolbar_;
    QLineEdit *edUsername_;
    QLineEdit *edPassword_;
    TESimageFM *imgLogin_;
    QWebEngineView *wb_;
    WelcomePageProbe *probe_;
    bool signedIn_ = false;
};
