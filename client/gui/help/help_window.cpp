/*
 * Loads help pages into a browser panel and slides that panel out and in beside its anchor window.
 * Toggling, showing and hiding only set wantOut_; FollowWantedSide compares it with the slider's
 * state and starts a slide, or tries again later through afterSlide_. Pages take a separate path:
 * ChooseHelpPage makes a request from settings_ and the credentials, and Open hands it to the
 * browser.
 */
#include "gui/help/help_window.h"

#include "core/util/tables.h"
#include "gui/skin/form_slider.h"
#include "gui/skin/image_button.h"
#include "gui/skin/skin_panel.h"
#include "gui/skin/view_appliers.h"

#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEngineView>

TfrmHelp::TfrmHelp(QWidget *mainWindow, const SliderClock *clock)
    : mainWindow_(mainWindow), wb_(new QWebEngineView(Content())), slider_(new TZpFormSlider(this, clock)),
      settings_(ReadHelpSettings()) {
    setObjectName(QStringLiteral("frmHelp"));
    // Each timeout checks once, and FollowWantedSide starts the timer again only while a slide is
    // running, so the polling ends by itself.
    afterSlide_.setSingleShot(true);
    afterSlide_.setInterval(TZpFormSlider::kTickMs);
    connect(&afterSlide_, &QTimer::timeout, this, &TfrmHelp::FollowWantedSide);
    // A companion of the main window: no task bar entry of its own.
    setWindowFlag(Qt::Tool);
    SetMovable(false);
    auto *layout = new QVBoxLayout(Content());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(wb_);
    wb_->setContextMenuPolicy(Qt::NoContextMenu);

    resize(GetViewInt(QStringLiteral("controlpanel.width")),
           GetViewInt(QStringLiteral("controlpanel.height")));
    slider_->SetAnchorForm(mainWindow);
    slider_->SetTopAlign(GetViewInt(QStringLiteral("controlpanel.top")));
    slider_->SetSlideSpeed(GetViewInt(QStringLiteral("controlpanel.slidespeed")));
    slider_->SetXOffset(0);

    if (settings_.urlIsLocal == QLatin1String("true"))
        Open(ChooseHelpPage(settings_, {}, {}, false));
    else
        OpenHelpPage({}, {}, false);

    if (GetView(QStringLiteral("help.hasclosebutton")) == QLatin1String("true")) {
        imgClose_ = new TESimageFM(this);
        imgClose_->setObjectName(QStringLiteral("imgClose"));
        LoadButton(imgClose_, QStringLiteral("help.close"));
        // The button is a child of the window and not of Content(), so it is raised to stay above
        // the browser. Without the table entry imgClose_ stays null.
        imgClose_->raise();
        connect(imgClose_, &TESimageFM::clicked, this, &TfrmHelp::closeClicked);
    }
}

void TfrmHelp::ToggleHelp() {
    // Flips the last wish, not the visible state: toggled during a slide out, the panel comes back
    // in afterwards.
    SlideTowards(!wantOut_);
}

void TfrmHelp::HideHelp() {
    mainWindow_->activateWindow();
    SlideTowards(false);
}

void TfrmHelp::ShowHelp() {
    mainWindow_->activateWindow();
    SlideTowards(true);
}

void TfrmHelp::SlideTowards(bool out) {
    wantOut_ = out;
    FollowWantedSide();
}

void TfrmHelp::FollowWantedSide() {
    switch (slider_->CurrentState()) {
    case TZpFormSlider::In:
        if (wantOut_)
            slider_->SlideOut();
        break;
    case TZpFormSlider::Out:
        if (!wantOut_)
            slider_->SlideIn();
        break;
    case TZpFormSlider::SlidingOut:
    case TZpFormSlider::SlidingIn:
        // Starting a running timer restarts it, so several requests during one slide leave a
        // single check pending, which reads the latest wantOut_.
        afterSlide_.start();
        break;
    }
}

void TfrmHelp::OpenHelpPage(const QString &user, const QString &password, bool buddyAccount) {
    Open(ChooseHelpPage(settings_, user, password, buddyAccount));
}

void TfrmHelp::OpenLogoutPage() {
    const QUrl logout = LogoutPageUrl(settings_);
    // An empty address leaves the shown page alone. currentUrl_ is not touched here, so
    // CurrentHelpUrl() goes on naming the last help page.
    if (!logout.isEmpty())
        wb_->load(logout);
}

void TfrmHelp::Open(const HelpPageRequest &request) {
    // This is the address asked for; links followed in the browser do not change it.
    currentUrl_ = request.url;
    QWebEngineHttpRequest http(request.url,
                               request.post ? QWebEngineHttpRequest::Post : QWebEngineHttpRequest::Get);
    for (const auto &[name, value] : request.headers)
        http.setHeader(name, value);
    if (request.post)
        http.setPostData(request.body);
    wb_->load(http);
}
