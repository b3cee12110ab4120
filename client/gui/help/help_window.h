#pragma once

#include "core/help/help_page_request.h"
#include "gui/skin/form_slider.h"
#include "gui/skin/static_form.h"

#include <QTimer>

class QWebEngineView;
class TESimageFM;

// The help panel: a skinned window that slides out from behind the main window's right edge
// and back, showing local help pages or the portal's (signed in to the portal with the
// session's credentials when the user is signed in).
class TfrmHelp : public TZpStaticForm {
    Q_OBJECT
public:
    // `mainWindow` is the anchor the panel slides from and follows.
    explicit TfrmHelp(QWidget *mainWindow, const SliderClock *clock = nullptr);

    void ToggleHelp();
    void HideHelp();
    void ShowHelp();
    // `user` empty: not signed in.
    void OpenHelpPage(const QString &user, const QString &password, bool buddyAccount);
    void OpenLogoutPage();

    QUrl CurrentHelpUrl() const { return currentUrl_; }
    TZpFormSlider &Slider() { return *slider_; }
    QWebEngineView &Browser() { return *wb_; }
    TESimageFM *CloseButton() const { return imgClose_; }

signals:
    void closeClicked();

private:
    void Open(const HelpPageRequest &request);
    void SlideTowards(bool out);
    // The slider takes no new direction mid-slide: a request made then is followed once the
    // slide is over, so the panel always ends where it was last asked to be.
    void FollowWantedSide();

    QWidget *mainWindow_;
    QWebEngineView *wb_;
    TESimageFM *imgClose_ = nullptr;
    TZpFormSlider *slider_;
    HelpSettings settings_;
    QUrl currentUrl_;
    bool wantOut_ = false;
    QTimer afterSlide_;
};
