/*
 * Turns the help settings and the session state into a URL or a complete request description,
 * without sending anything itself. Settings are read once into a plain struct, which the caller
 * then hands to the page and logout choices. The choice of page tests local mode first, then a
 * usable sign-in, and falls back to the offline page, so credentials enter a request only in the
 * sign-in case.
 */
#include "core/help/help_page_request.h"

#include "core/util/process_services.h"
#include "core/util/tables.h"

namespace {

// Works on the text before it becomes a QUrl, because "%LA" is not a valid percent escape and URL
// parsing could alter the placeholder.
QString Localized(QString url, const QString &language) {
    return url.replace(QStringLiteral("%LANG"), language);
}

// Blanks are exempted from percent-encoding and then replaced. A real plus is already "%2B" by
// then, so the two stay distinct: "a b+c" becomes "a+b%2Bc".
QByteArray FormValue(const QString &value) {
    // application/x-www-form-urlencoded: unreserved characters stay, blanks become "+".
    return QUrl::toPercentEncoding(value, " ").replace(' ', '+');
}

} // namespace

HelpSettings ReadHelpSettings() {
    HelpSettings settings;
    settings.urlIsLocal = GetView(QStringLiteral("ctrlbrowser.url_is_local"), true);
    settings.localPage = GetView(QStringLiteral("ctrlbrowser.url"), true);
    settings.onlineUrl = GetText(QStringLiteral("help.url.online"), true);
    settings.offlineUrl = GetText(QStringLiteral("help.url.offline"), true);
    settings.logoutUrl = GetText(QStringLiteral("help.url.logout"), true);
    settings.language = GetText(QStringLiteral("help.language"), true);
    return settings;
}

// The two parts are joined as they are, with no separator added.
QUrl LocalPageUrl(const QString &relativePath) {
    return QUrl::fromLocalFile(ProgramFolder() + relativePath);
}

HelpPageRequest ChooseHelpPage(const HelpSettings &settings, const QString &signedInUser,
                               const QString &password, bool buddyAccount) {
    HelpPageRequest request;
    if (settings.urlIsLocal == QLatin1String("true")) {
        request.url = LocalPageUrl(QStringLiteral("data/z2/help/") + settings.localPage);
        return request;
    }
    if (!signedInUser.isEmpty() && !buddyAccount) {
        request.url = QUrl(Localized(settings.onlineUrl, settings.language));
        request.post = true;
        request.headers.append(
            qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
        request.body = PortalSignInBody(signedInUser, password);
        return request;
    }
    // Reached when nobody is signed in and also for a buddy session. The request stays a GET, and
    // the language goes both into the address and into a header.
    request.url = QUrl(Localized(settings.offlineUrl, settings.language));
    request.headers.append(qMakePair(QByteArray("Accept-Language"), settings.language.toUtf8()));
    return request;
}

QUrl LogoutPageUrl(const HelpSettings &settings) {
    if (settings.urlIsLocal != QLatin1String("false") || settings.logoutUrl.isEmpty())
        return {};
    return QUrl(settings.logoutUrl);
}

QByteArray PortalSignInBody(const QString &userName, const QString &password) {
    return "targetpage=/portal/Storage_External&module=com.tavrel.hub.LoginModule&action=verify&username=" +
           FormValue(userName) + "&password=" + FormValue(password);
}
