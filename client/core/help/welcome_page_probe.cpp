/*
 * Asks for the welcome page's headers only and reports the page to show through one signal,
 * emitted from the event loop on each path. The version is not part of the probe request; it is
 * appended only to the address handed out on success.
 */
#include "core/help/welcome_page_probe.h"

#include "core/help/help_page_request.h"
#include "core/util/log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

WelcomePageProbe::WelcomePageProbe(QObject *parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)) {}

void WelcomePageProbe::Start(const QString &welcomeUrl, const QString &version) {
    if (welcomeUrl.isEmpty()) {
        // The zero timer delays the signal until Start has returned, so a caller may connect after
        // calling it. With this as context, destroying the probe cancels it.
        QTimer::singleShot(
            0, this, [this] { emit chosen(LocalPageUrl(QStringLiteral("data/z2/welcome/index.html"))); });
        return;
    }
    QNetworkRequest request{QUrl(welcomeUrl)};
    request.setTransferTimeout(kTimeoutMs);
    request.setRawHeader("Accept", "text/html, */*");
    QNetworkReply *reply = network_->head(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, welcomeUrl, version] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        Log(QStringLiteral("%1 %2").arg(
            status.toString(), reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        // A time-out aborts the transfer and arrives here as an error, as do HTTP codes such as
        // 404. A reply without an HTTP status also counts as unreachable.
        if (reply->error() != QNetworkReply::NoError || !status.isValid()) {
            Log(QStringLiteral("Welcome page not reachable."));
            emit chosen(LocalPageUrl(QStringLiteral("data/z2/welcome/notfound.html")));
            return;
        }
        emit chosen(QUrl(welcomeUrl + QLatin1Char('?') + version));
    });
}
