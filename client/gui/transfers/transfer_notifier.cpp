/*
 * Sends a desktop notification over D-Bus when the model reports an ended transfer. OnEnded
 * filters the record, builds the Notify call with Summary and Body, and sends it without blocking
 * the interface.
 */
#include "gui/transfers/transfer_notifier.h"

#include "core/transfers/transfer_list_model.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"

#include <QDBusMessage>
#include <QDBusPendingCall>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// The installed desktop entry: the desktop shows its name and icon with the notice.
const QString kDesktopEntry = QStringLiteral("net.quorix.velmaro");

// Only Failed is told apart; any other state is worded by direction, so the filter in OnEnded must
// run first.
QString Summary(const TransferRecord &record) {
    if (record.state == TransferRecord::State::Failed)
        return GetText(QStringLiteral("transfers.notify.failed"));
    return GetText(record.direction == TransferRecord::Direction::Download
                       ? QStringLiteral("transfers.notify.downloaded")
                       : QStringLiteral("transfers.notify.uploaded"));
}

QString Body(const TransferRecord &record) {
    if (record.state == TransferRecord::State::Failed)
        return FormatText(GetText(QStringLiteral("transfers.notify.failedbody")),
                          {record.name, record.failure});
    return FormatText(GetText(QStringLiteral("transfers.notify.body")), {record.name});
}

} // namespace

TransferNotifier::TransferNotifier(TransferListModel &model, std::function<bool()> windowActive,
                                   const QDBusConnection &bus, QObject *parent)
    : QObject(parent), windowActive_(std::move(windowActive)), bus_(bus) {
    connect(&model, &TransferListModel::transferEnded, this, &TransferNotifier::OnEnded);
}

void TransferNotifier::OnEnded(const TransferRecord &record) {
    // The callback must not be empty, as calling an empty std::function throws. It is asked only
    // for records worth a notice.
    if (!WorthNotifying(record) || windowActive_() || !bus_.isConnected())
        return;
    // The interface has the same name as the service, so kService is passed twice.
    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // D-Bus matches arguments by order and type, hence the explicit uint and int. The 0 replaces
    // no earlier notice, and -1 leaves the display time to the desktop.
    notify << QStringLiteral("Quorix") << uint(0) << kDesktopEntry << Summary(record) << Body(record)
           << QStringList() << QVariantMap{{QStringLiteral("desktop-entry"), kDesktopEntry}} << int(-1);
    bus_.asyncCall(notify); // the answer (an id, or "no such service") is of no use here
    // Counts calls sent, whether or not a service shows them.
    ++sent_;
}
