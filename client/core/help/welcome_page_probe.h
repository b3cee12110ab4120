#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// Chooses the welcome page: the web page named by "welcome.url" when a HEAD request answers
// within the connect time-out (with the program's version appended as "?major.minor.release"),
// the local "notfound" page when it does not, the local index page when no address is set.
class WelcomePageProbe : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 5000;

    explicit WelcomePageProbe(QObject *parent = nullptr);

    // Starts the probe; `chosen` follows once (at once when nothing needs asking).
    void Start(const QString &welcomeUrl, const QString &version);

signals:
    void chosen(const QUrl &page);

private:
    QNetworkAccessManager *network_;
};
