#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// How one window tells another that it pasted what the other cut: every window listens
// on a local socket of its own, whose name travels with the clipboard data. The notice is
// one line; the listener empties its cut marks and lists its folder again.
class PasteDoneChannel : public QObject {
    Q_OBJECT
public:
    static constexpr int kConnectWaitMs = 1000;

    explicit PasteDoneChannel(QObject *parent = nullptr);
    ~PasteDoneChannel() override;

    // The full socket path others reach this window under; empty when listening failed.
    QString Name() const { return name_; }
    // Sends the notice to the window listening on `name`; false when none answers there.
    static bool Notify(const QString &name);

signals:
    void pasteDone();

private:
    void Accept();

    QLocalServer *server_;
    QString name_;
};
