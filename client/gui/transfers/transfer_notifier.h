#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>

class TransferListModel;
struct TransferRecord;

// Tells the desktop (org.freedesktop.Notifications on the session bus) when a transfer that
// ran for a while ends and the window is not the active one: the user looked elsewhere while
// waiting. The call is sent without waiting for an answer, so a desktop without a notification
// service shows nothing and costs nothing.
class TransferNotifier : public QObject {
    Q_OBJECT
public:
    TransferNotifier(TransferListModel &model, std::function<bool()> windowActive,
                     const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // Notifications handed to the bus so far.
    int Sent() const { return sent_; }

private:
    void OnEnded(const TransferRecord &record);

    std::function<bool()> windowActive_;
    QDBusConnection bus_;
    int sent_ = 0;
};
