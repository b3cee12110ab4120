/*
 * Builds the sign-in page and turns what the user types into a sign-in request. The constructor
 * creates and connects the widgets; InitWelcomePage must follow to give them their texts, looks
 * and places, and then starts loading the page. The button, the Enter key and SignInNow all end in
 * Login, which cleans the boxes and emits loginRequested; the sign-in itself happens elsewhere.
 * UpdateLoginButton keeps the button in step with the boxes, using signedIn_ to know when to leave
 * it alone.
 */
#include "gui/help/welcome_frame.h"

#include "core/help/help_page_request.h"
#include "core/help/welcome_credentials.h"
#include "core/help/welcome_page_probe.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"
#include "gui/skin/image_button.h"
#include "gui/skin/skin_fonts.h"
#include "gui/skin/view_appliers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineView>

// Members are initialised in the order they are declared, so toolbar_ and autoBar_ must stay
// declared ahead of the widgets that take them as parents.
TWelcomeFrame::TWelcomeFrame(QWidget *parent)
    : QWidget(parent), toolbar_(new QWidget(this)), edUsername_(new QLineEdit(toolbar_)),
      edPassword_(new QLineEdit(toolbar_)), imgLogin_(new TESimageFM(toolbar_)),
      chkRemember_(new QCheckBox(toolbar_)), autoBar_(new QWidget(this)), lblAutoSignIn_(new QLabel(autoBar_)),
      btnAutoCancel_(new QPushButton(autoBar_)), wb_(new QWebEngineView(this)), probe_(new WelcomePageProbe(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(autoBar_);
    // The stretch factor gives the browser all the height the two bars leave. The toolbar's own
    // children are in no layout and are placed by coordinates.
    layout->addWidget(wb_, 1);
    chkRemember_->setObjectName(QStringLiteral("chkRemember"));
    chkRemember_->hide();
    autoBar_->setObjectName(QStringLiteral("pnlAutoSignIn"));
    lblAutoSignIn_->setObjectName(QStringLiteral("lblAutoSignIn"));
    btnAutoCancel_->setObjectName(QStringLiteral("btnAutoSignInCancel"));
    auto *barLayout = new QHBoxLayout(autoBar_);
    barLayout->setContentsMargins(8, 4, 8, 4);
    barLayout->addWidget(lblAutoSignIn_, 1);
    barLayout->addWidget(btnAutoCancel_);
    autoBar_->hide();
    connect(btnAutoCancel_, &QPushButton::clicked, this, &TWelcomeFrame::autoSignInCancelled);
    edUsername_->setObjectName(QStringLiteral("edUsername"));
    edPassword_->setObjectName(QStringLiteral("edPassword"));
    edPassword_->setEchoMode(QLineEdit::Password);
    imgLogin_->setObjectName(QStringLiteral("imgLogin"));
    imgLogin_->hide();
    wb_->setContextMenuPolicy(Qt::NoContextMenu);
    edUsername_->installEventFilter(this);
    edPassword_->installEventFilter(this);
    // Passing signedIn_ back in lets typing re-judge the boxes without changing the signed-in
    // state.
    connect(edUsername_, &QLineEdit::textChanged, this, [this] { UpdateLoginButton(signedIn_); });
    connect(edPassword_, &QLineEdit::textChanged, this, [this] { UpdateLoginButton(signedIn_); });
    connect(imgLogin_, &TESimageFM::clicked, this, &TWelcomeFrame::Login);
    connect(probe_, &WelcomePageProbe::chosen, wb_, [this](const QUrl &page) { wb_->load(page); });
}

void TWelcomeFrame::InitWelcomePage() {
    BuildToolbar(toolbar_, nullptr, nullptr);
    // Pins the height just built, so the vertical layout can neither stretch nor squeeze the
    // toolbar.
    toolbar_->setFixedHeight(toolbar_->height());
    StyleEdit(edUsername_, QStringLiteral("usernameedit"));
    StyleEdit(edPassword_, QStringLiteral("passwordedit"));
    // Empty boxes say what belongs in them.
    edUsername_->setPlaceholderText(GetText(QStringLiteral("usernameedit.placeholder"), false));
    edPassword_->setPlaceholderText(GetText(QStringLiteral("passwordedit.placeholder"), false));
    LoadButton(imgLogin_, QStringLiteral("loginbutton"));
    imgLogin_->raise();
    edUsername_->setFrame(false);
    edPassword_->setFrame(false);
    // The last widget raised lies on top, so the boxes come after the sign-in button and stay
    // above it where they overlap.
    edUsername_->raise();
    edPassword_->raise();
    chkRemember_->setText(GetText(QStringLiteral("welcome.remember")));
    chkRemember_->setFont(SkinFontOf(QStringLiteral("rememberbox"), chkRemember_->font()));
    SetTooltip(QStringLiteral("welcome.remember"), chkRemember_);
    // Must come before the move, which centres by the box's final height: a box 20 high in a
    // toolbar 60 high gets top 20, and one taller than the toolbar gets 0.
    chkRemember_->adjustSize();
    // Beside the sign-in button, centred on the tool bar's height (which grows with the scale).
    chkRemember_->move(GetViewInt(QStringLiteral("rememberbox.left")),
                       qMax(0, (toolbar_->height() - chkRemember_->height()) / 2));
    chkRemember_->raise();
    btnAutoCancel_->setText(GetText(QStringLiteral("welcome.autosignin.cancel")));
    UpdateLoginButton(false);
    LoadWelcomePage();
}

void TWelcomeFrame::LoadWelcomePage() {
    // The local page fills the browser until the probe reports its choice, which then replaces it.
    wb_->load(LocalPageUrl(QStringLiteral("data/z2/welcome/empty.html")));
    probe_->Start(GetText(QStringLiteral("welcome.url")), GetVersionString());
}

void TWelcomeFrame::UpdateLoginButton(bool signedIn) {
    // Stored before the early return, so later text changes leave the button untouched until a
    // call with false.
    signedIn_ = signedIn;
    if (signedIn)
        return;
    // Judged without blanks, as Login does, so the button and Login agree on the same text.
    const bool acceptable =
        CredentialsAcceptable(WithoutBlanks(edUsername_->text()), WithoutBlanks(edPassword_->text()));
    imgLogin_->setEnabled(acceptable);
    SetTooltip(acceptable ? QStringLiteral("loginbutton") : QStringLiteral("loginbutton.checkuserpass"),
               imgLogin_);
}

void TWelcomeFrame::ClearCredentials() {
    edUsername_->clear();
    edPassword_->clear();
}

void TWelcomeFrame::ClearPassword() {
    edPassword_->clear();
}

void TWelcomeFrame::FocusUserName() {
    if (isVisible())
        edUsername_->setFocus();
}

void TWelcomeFrame::SetRememberOffered(bool offered) {
    chkRemember_->setVisible(offered);
    // An unoffered box must not keep a tick that would come back when it is offered again.
    if (!offered)
        chkRemember_->setChecked(false);
}

bool TWelcomeFrame::RememberWanted() const {
    // isHidden looks at the box's own state; isVisible would also be false whenever the page
    // around it is not on screen.
    return !chkRemember_->isHidden() && chkRemember_->isChecked();
}

void TWelcomeFrame::SetRememberWanted(bool on) {
    chkRemember_->setChecked(on);
}

void TWelcomeFrame::ShowAutoSignIn(const QString &userName) {
    lblAutoSignIn_->setText(FormatText(GetText(QStringLiteral("welcome.autosignin")), {userName}));
    // An earlier sign-in may have left Cancel disabled through SetAutoSignInCancellable, so each
    // showing enables it again.
    btnAutoCancel_->setEnabled(true);
    autoBar_->show();
}

void TWelcomeFrame::HideAutoSignIn() {
    autoBar_->hide();
}

bool TWelcomeFrame::AutoSignInShown() const {
    // As in RememberWanted, the answer does not depend on whether the page itself is on screen.
    return !autoBar_->isHidden();
}

void TWelcomeFrame::SetAutoSignInCancellable(bool on) {
    btnAutoCancel_->setEnabled(on);
}

void TWelcomeFrame::Login() {
    edUsername_->setText(WithoutBlanks(edUsername_->text()));
    edPassword_->setText(WithoutBlanks(edPassword_->text()));
    // Checked again here because SignInNow arrives without going through the button, which may be
    // disabled.
    if (!CredentialsAcceptable(edUsername_->text(), edPassword_->text()))
        return;
    emit loginRequested(edUsername_->text(), edPassword_->text());
}

bool TWelcomeFrame::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Both the main Enter key and the one on the number pad count; other keys go on to the box.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (watched == edUsername_) {
        // Enter in the name box only moves on to the password, even when both boxes are filled.
        edPassword_->setFocus();
        return true;
    }
    if (watched == edPassword_) {
        // With the button disabled nothing is sent, but the key is still swallowed and does not
        // travel on to the parent widgets.
        if (imgLogin_->isEnabled())
            Login();
        return true;
    }
    return false;
}
