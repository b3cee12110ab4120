#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// Which help page the help panel opens, and how: a local page, the portal's sign-in (a form
// POST with the session's credentials, so the portal opens the user's storage pages without a
// second sign-in), or the offline page with the user's language.
struct HelpPageRequest {
    QUrl url;
    bool post = false;
    QByteArray body;                              // POST only
    QList<QPair<QByteArray, QByteArray>> headers; // extra request headers
};

struct HelpSettings {
    QString urlIsLocal; // "ctrlbrowser.url_is_local": "true" (exactly) means local pages
    QString localPage;  // "ctrlbrowser.url", below data/z2/help/
    QString onlineUrl;  // "help.url.online", "%LANG" still in it
    QString offlineUrl; // "help.url.offline", likewise
    QString logoutUrl;  // "help.url.logout"
    QString language;   // "help.language"
};

// The help settings from the text and view tables.
HelpSettings ReadHelpSettings();

// A page below the program folder as a file URL.
QUrl LocalPageUrl(const QString &relativePath);

// `signedInUser` empty: not signed in. A buddy session gets the offline page.
HelpPageRequest ChooseHelpPage(const HelpSettings &settings, const QString &signedInUser,
                               const QString &password, bool buddyAccount);

// The portal's logout page; empty unless help pages are web pages ("false" exactly) and a
// logout address is set.
QUrl LogoutPageUrl(const HelpSettings &settings);

// The portal sign-in form: its fields in their fixed order, each value form-encoded, so "&"
// or "=" in a password cannot change the request.
QByteArray PortalSignInBody(const QString &userName, const QString &password);
