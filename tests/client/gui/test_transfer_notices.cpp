// The desktop notice of a transfer that ends unseen, through a D-Bus session bus of the
// test's own (the real dbus-daemon) with a notification service written here that records each
// Notify call; and nothing, quickly and without a complaint, where no service answers.
#include "core/transfers/transfer_list_model.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "gui/transfers/transfer_notifier.h"
#include "recorded_transfer_source.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using State = TransferRecord::State;

namespace {

// The name serves both to register the recorder on the bus and to ask whether anyone owns it.
const QString kService = QStringLiteral("org.freedesktop.Notifications");

// The parts of one Notify call that are kept for checking; the recorder drops the other arguments.
struct Notice {
    QString app, icon, summary, body;
    QVariantMap hints;
};

// Plays the desktop's notification service. Qt D-Bus finds the slot by its name and argument types
// under the interface named above it, so the unused parameters must stay or the call would not
// reach it.
class NotificationRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<Notice> notices;

public slots:
    uint Notify(const QString &app, uint, const QString &icon, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &hints, int) {
        notices.append({app, icon, summary, body, hints});
        // The count after the append serves as the id: the first notice gets 1, and 0 is not
        // handed out.
        return uint(notices.size());
    }
};

// Builds the record of a transfer that is already over: 100 of 100 when finished, 40 of 100
// otherwise, and an error text only when it failed.
TransferRecord Ended(quint64 id, State state, qint64 ranMs, TransferRecord::Direction direction) {
    TransferRecord record =
        MakeTransfer(id, state, 100, state == State::Finished ? 100 : 40, 0,
                     state == State::Failed ? QStringLiteral("Connection lost") : QString());
    record.direction = direction;
    record.ended = QDateTime::currentDateTimeUtc();
    // The start is set back from the end, so a 30 second transfer needs no waiting: with ranMs =
    // 30000 it began 30 seconds before now.
    record.started = record.ended.addMSecs(-ranMs);
    return record;
}

} // namespace

// initTestCase() starts a private bus and keeps its address; each test then connects to it, puts a
// running transfer and its end into a source, and looks at what the notifier made of it. Recorder
// and notifier live in the same process on separate connections, so notices arrive only while the
// event loop runs. The bus is shared by all rows, which is why a service registered in one has to
// be gone before the next.
class TransferNoticesTest : public QObject {
    Q_OBJECT

    QProcess bus_;
    QString address_;

    // A transfer that runs and then ends as given, on a fresh list.
    static void RunAndEnd(RecordedTransferSource &source, const TransferRecord &end) {
        // The same record is put in twice, first as running, so that the list sees a transfer
        // change to its end state and not one that arrives already ended.
        TransferRecord running = end;
        running.state = State::Running;
        source.Put(running);
        source.Put(end);
    }

private slots:
    void initTestCase() {
        // The override has to come before ReloadTables() so that the reload goes by the source
        // folder named in the environment.
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
        ReloadTables();
        // --nofork keeps the daemon as this process's child, so that terminate() reaches it later,
        // and --print-address=1 makes it write its address to standard output.
        bus_.start(QStringLiteral("dbus-daemon"),
                   {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        QVERIFY2(bus_.waitForStarted(5000), "dbus-daemon did not start");
        // The daemon being started does not mean it is ready. The address is read only once a
        // whole line is there, or it could be cut short.
        QTRY_VERIFY_WITH_TIMEOUT(bus_.canReadLine(), 10000);
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        QVERIFY(!address_.isEmpty());
    }
    void cleanupTestCase() {
        // Qt keeps named connections open until they are closed by name; this is done while the
        // bus is still running.
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        bus_.terminate();
        bus_.waitForFinished(5000);
    }

    void noticeOfWhatEndedUnseen_data() {
        using Direction = TransferRecord::Direction;
        QTest::addColumn<TransferRecord>("end");
        QTest::addColumn<bool>("windowActive");
        QTest::addColumn<QString>("summary"); // empty: no notice
        QTest::addColumn<QString>("body");
        QTest::newRow("long download finished")
            << Ended(1, State::Finished, 30000, Direction::Download) << false << "Download finished"
            << "file1.bin";
        QTest::newRow("long upload finished")
            << Ended(2, State::Finished, 30000, Direction::Upload) << false << "Upload finished"
            << "file2.bin";
        // A failure adds the error text to the file name, and the summary does not mention the
        // direction.
        QTest::newRow("long upload failed")
            << Ended(3, State::Failed, 30000, Direction::Upload) << false << "Transfer failed"
            << "file3.bin: Connection lost";
        QTest::newRow("the window is active")
            << Ended(4, State::Finished, 30000, Direction::Download) << true << ""
            << "";
        // One second is too short for a notice and the 30 seconds of the other rows are enough;
        // the rows do not pin down where the limit lies between them.
        QTest::newRow("a short transfer")
            << Ended(5, State::Finished, 1000, Direction::Download) << false << ""
            << "";
        QTest::newRow("cancelled by the user")
            << Ended(6, State::Cancelled, 30000, Direction::Download) << false << ""
            << "";
    }
    void noticeOfWhatEndedUnseen() {
        QFETCH(TransferRecord, end);
        QFETCH(bool, windowActive);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        QDBusConnection service = QDBusConnection::connectToBus(address_, QStringLiteral("service"));
        QVERIFY(service.isConnected());
        NotificationRecorder recorder;
        // The object is registered before the service name, so whoever finds the name also finds
        // something to call.
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(kService));
        RecordedTransferSource source;
        TransferListModel model(source);
        // windowActive is captured by reference: the notifier must see the change to false that is
        // made further down.
        TransferNotifier notifier(
            model, [&] { return windowActive; },
            QDBusConnection::connectToBus(address_, QStringLiteral("client")));

        RunAndEnd(source, end);
        // Then one that is told: once it has arrived, whatever the first one sent has too.
        windowActive = false;
        // Without this second transfer, a row that expects no notice could only wait and hope.
        // Messages from one connection keep their order on the bus, so the arrival of file100.bin
        // settles what came before it.
        RunAndEnd(source, Ended(100, State::Finished, 30000, TransferRecord::Direction::Download));
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.notices.isEmpty() && recorder.notices.last().body == "file100.bin",
                                 10000);
        // The second transfer accounts for one notice; a row with a summary expects its own as
        // well, which is then the first.
        QCOMPARE(recorder.notices.size(), summary.isEmpty() ? 1 : 2);
        if (!summary.isEmpty()) {
            const Notice &notice = recorder.notices.first();
            QCOMPARE(notice.summary, summary);
            QCOMPARE(notice.body, body);
            QCOMPARE(notice.app, "Quorix");
            QCOMPARE(notice.hints.value("desktop-entry").toString(), "net.quorix.velmaro");
        }
        // Frees the name and the path for the next row's recorder, and leaves the bus without the
        // service for noServiceNoNotice().
        service.unregisterService(kService);
        service.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }

    // No notification service on the bus, or no bus at all: the end of a transfer passes
    // without a wait and without a warning.
    void noServiceNoNotice_data() {
        QTest::addColumn<bool>("withBus");
        QTest::newRow("a bus without the service") << true;
        QTest::newRow("no bus") << false;
    }
    void noServiceNoNotice() {
        QFETCH(bool, withBus);
        // From here on a warning with whatever text fails the test, including those that Qt D-Bus
        // itself prints.
        QTest::failOnWarning(QRegularExpression(".*"));
        // The unreachable bus needs a connection name of its own. Under "client" Qt would hand
        // back the connection already open by that name, and the row would have a bus after all.
        const QDBusConnection bus =
            withBus ? QDBusConnection::connectToBus(address_, QStringLiteral("client"))
                    : QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                    QStringLiteral("none"));
        // Checks the setting before the notifier is tried: connected or not as the row says and,
        // with a bus, nobody owning the service name.
        QCOMPARE(bus.isConnected(), withBus);
        if (withBus)
            QVERIFY(!bus.interface()->isServiceRegistered(kService).value());
        RecordedTransferSource source;
        TransferListModel model(source);
        TransferNotifier notifier(
            model, [] { return false; }, bus);
        QElapsedTimer took;
        took.start();
        RunAndEnd(source, Ended(1, State::Finished, 30000, TransferRecord::Direction::Download));
        // Sending must not wait for an answer, so the whole run has to return well within a second
        // in both rows.
        QVERIFY(took.elapsed() < 1000);
        // Sent() counts what was handed to the bus, not what was shown: it is 1 even though no
        // service is there to take it.
        QCOMPARE(notifier.Sent(), withBus ? 1 : 0);
        if (withBus) {
            // A round trip after the notice: the bus's "no such service" for it has come back
            // and been dropped by then.
            QVERIFY(bus.interface()->isServiceRegistered(kService).isValid());
            // Lets the error reply be handled while warnings still fail the test.
            QCoreApplication::processEvents();
        }
    }
};

// Runs on QCoreApplication: nothing here opens a window, so no display is needed.
QTEST_GUILESS_MAIN(TransferNoticesTest)
#include "test_transfer_notices.moc"
