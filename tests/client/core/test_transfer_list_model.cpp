// The transfer list's rows: the texts of each column for a table of records, the rows
// following the source's announcements, the running totals and their status line, and which
// ends are told.
#include "core/transfers/transfer_list_model.h"
#include "core/transfers/transfer_texts.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"
#include "recorded_transfer_source.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

using State = TransferRecord::State;

// Feeds transfer records through a recorded source into the list model and compares what the model
// then shows, counts and signals. Two table-driven tests need no model: they call the status
// line's text function and the notification rule directly. Most expected texts are built from the
// same text tables the program uses, so those must be loaded in initTestCase before any _data slot
// runs. Each test makes its own source and model, and the source is declared first so that it
// outlives the model that refers to it.
class TransferListModelTest : public QObject {
    Q_OBJECT

    static QString T(const char *key) { return GetText(QString::fromLatin1(key)); }
    // Reads a cell under data()'s default role. A cell without a value also turns into an empty
    // string, so an expected "" covers both cases.
    static QString Cell(const TransferListModel &model, int row, int column) {
        return model.data(model.index(row, column)).toString();
    }

private slots:
    void initTestCase() {
        // The C locale keeps the decimal point in texts such as "10.00", whatever the machine's
        // settings are.
        QLocale::setDefault(QLocale::c());
        // The folder has to be set before ReloadTables, so that the tables are looked for in the
        // source tree named by the environment variable.
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
        ReloadTables();
        // A check that the tables really arrived. With empty texts, many comparisons below would
        // set nothing against nothing and still pass.
        QVERIFY(!T("transfers.col.name").isEmpty());
    }

    // The numbers given to MakeTransfer are id, state, size, bytes done and bytes per second, with
    // the failure's reason last where there is one.
    void columnTexts_data() {
        QTest::addColumn<TransferRecord>("record");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("timeLeft");
        QTest::addColumn<QString>("state");
        const qint64 mebi = 1048576;
        const QString unknown = T("transfers.size.unknown");
        QTest::newRow("queued") << MakeTransfer(1, State::Queued, 10 * mebi, 0, 0) << "10.00" + T("mb")
                                << "0 %"
                                << ""
                                << "" << T("transfers.state.queued");
        // Five MiB remain at one MiB per second, hence 5 s.
        QTest::newRow("running, seconds left")
            << MakeTransfer(2, State::Running, 10 * mebi, 5 * mebi, mebi) << "10.00" + T("mb") << "50 %"
            << "1.00" + T("mb") + "/s"
            << "5 s" << T("transfers.state.downloading");
        // 999 bytes remain at 100 per second: 9.99 s is shown as 10 s. The share goes the other
        // way: 0.1 % is cut to 0 %.
        QTest::newRow("running, a part second rounds up")
            << MakeTransfer(3, State::Running, 1000, 1, 100) << "1000" + T("bytes") << "0 %"
            << "100" + T("bytes") + "/s"
            << "10 s" << T("transfers.state.downloading");
        // 900 MiB at 5 MiB per second take 180 s; the seconds keep two digits, "00". A size of
        // 1000 MiB is still below 1024 and so stays in megabytes.
        QTest::newRow("running, minutes left")
            << MakeTransfer(4, State::Running, 1000 * mebi, 100 * mebi, 5 * mebi) << "1000.00" + T("mb")
            << "10 %"
            << "5.00" + T("mb") + "/s"
            << "3 min 00 s" << T("transfers.state.downloading");
        // 4096 MiB at half a MiB per second take 8192 s, which is 2 h 16 min 32 s; once hours are
        // shown the seconds are dropped.
        QTest::newRow("running, hours left")
            << MakeTransfer(5, State::Running, 4096 * mebi, 0, mebi / 2) << "4.00" + T("gb") << "0 %"
            << "512.00" + T("kb") + "/s"
            << "2 h 16 min" << T("transfers.state.downloading");
        // A speed of 0 means not measured yet. Both cells that depend on it stay empty, and no
        // time is worked out by dividing by it.
        QTest::newRow("running, speed not known yet")
            << MakeTransfer(6, State::Running, 10 * mebi, mebi, 0) << "10.00" + T("mb") << "10 %"
            << ""
            << "" << T("transfers.state.downloading");
        // A size of -1 marks an unknown size. No share can be formed, so the progress column shows
        // the bytes received instead.
        QTest::newRow("running, size unknown: bytes so far, no time left")
            << MakeTransfer(7, State::Running, -1, 3 * mebi, mebi) << unknown << "3.00" + T("mb")
            << "1.00" + T("mb") + "/s"
            << "" << T("transfers.state.downloading");
        // More bytes than announced must give neither 150 % nor a negative time left.
        QTest::newRow("done beyond size stays at 100 %")
            << MakeTransfer(8, State::Running, 100, 150, 10) << "100" + T("bytes") << "100 %"
            << "10" + T("bytes") + "/s"
            << "0 s" << T("transfers.state.downloading");
        // The record still carries a speed of one MiB per second; the state decides that it is not
        // shown.
        QTest::newRow("finished: no speed, no time left")
            << MakeTransfer(9, State::Finished, 2 * mebi, 2 * mebi, mebi) << "2.00" + T("mb") << "100 %"
            << ""
            << "" << T("transfers.state.downloaded");
        // Nothing of nothing counts as complete once the transfer has finished, so the share can
        // not come from a plain division by the size.
        QTest::newRow("finished empty file")
            << MakeTransfer(10, State::Finished, 0, 0, 0) << "0" + T("bytes") << "100 %"
            << ""
            << "" << T("transfers.state.downloaded");
        // Written out instead of fetched with T, so that the row also fixes how the state and its
        // reason are joined.
        QTest::newRow("failed: the reason")
            << MakeTransfer(11, State::Failed, 2 * mebi, mebi, mebi, "Connection lost") << "2.00" + T("mb")
            << "50 %"
            << ""
            << ""
            << "Failed: Connection lost";
        QTest::newRow("resuming: the reason, no speed")
            << MakeTransfer(12, State::Resuming, 2 * mebi, mebi, mebi, "Connection lost") << "2.00" + T("mb")
            << "50 %"
            << ""
            << ""
            << "Resuming: Connection lost";
        QTest::newRow("cancelled") << MakeTransfer(13, State::Cancelled, 2 * mebi, mebi, mebi)
                                   << "2.00" + T("mb") << "50 %"
                                   << ""
                                   << "" << T("transfers.state.cancelled");
        TransferRecord upload = MakeTransfer(14, State::Running, 100, 50, 10);
        // The rows above all show download texts; the direction is changed here by hand. It
        // affects the state's text, while size, share, speed and time follow the same rules.
        upload.direction = TransferRecord::Direction::Upload;
        QTest::newRow("upload running") << upload << "100" + T("bytes") << "50 %"
                                        << "10" + T("bytes") + "/s"
                                        << "5 s" << T("transfers.state.uploading");
    }
    void columnTexts() {
        QFETCH(TransferRecord, record);
        QFETCH(QString, size);
        QFETCH(QString, progress);
        QFETCH(QString, speed);
        QFETCH(QString, timeLeft);
        QFETCH(QString, state);
        RecordedTransferSource source;
        // The record is in the source before the model exists, so the row must come from what the
        // model reads when it is made, not from an announcement.
        source.Put(record);
        TransferListModel model(source);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(Cell(model, 0, TransferListModel::NameColumn), record.name);
        QCOMPARE(Cell(model, 0, TransferListModel::FolderColumn), record.remoteFolder);
        QCOMPARE(Cell(model, 0, TransferListModel::SizeColumn), size);
        QCOMPARE(Cell(model, 0, TransferListModel::ProgressColumn), progress);
        QCOMPARE(Cell(model, 0, TransferListModel::SpeedColumn), speed);
        QCOMPARE(Cell(model, 0, TransferListModel::TimeLeftColumn), timeLeft);
        QCOMPARE(Cell(model, 0, TransferListModel::StateColumn), state);
    }

    // Rows appear, change in place and go as the source announces; a change of an id the
    // list missed adds it.
    void rowsFollowTheSource() {
        RecordedTransferSource source;
        source.Put(MakeTransfer(1, State::Running, 100, 10, 10));
        TransferListModel model(source);
        QSignalSpy ended(&model, &TransferListModel::transferEnded);
        source.Put(MakeTransfer(2, State::Queued, 200, 0));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.RowOf(2), 1);
        source.Put(MakeTransfer(1, State::Running, 100, 60, 10));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(Cell(model, 0, TransferListModel::ProgressColumn), "60 %");
        // Emitted directly and not through Put, so that the first the model hears of id 3 is a
        // change.
        emit source.transferChanged(MakeTransfer(3, State::Running, 300, 0));
        QCOMPARE(model.rowCount(), 3);
        source.Put(MakeTransfer(1, State::Finished, 100, 100));
        // The state is the same as before, so this is no new ending and the spy must stay at one
        // signal.
        source.Put(MakeTransfer(1, State::Finished, 100, 100)); // told once
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).value<TransferRecord>().id, quint64(1));
        // Ids 1, 2 and 3 stand in rows 0, 1 and 2. Taking out the middle one moves id 3 up to row
        // 1, so a row number must not be kept across a removal.
        emit source.transferRemoved(2);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.RowOf(2), -1);
        QCOMPARE(model.RowOf(3), 1);
        emit source.transferRemoved(99); // unknown: nothing
        QCOMPARE(model.rowCount(), 2);
    }

    // The window's bar: bytes of the moving transfers with a known size, together.
    void runningTotals() {
        RecordedTransferSource source;
        TransferListModel model(source);
        QSignalSpy changed(&model, &TransferListModel::runningChanged);
        QVERIFY(!model.AnyRunning());
        source.Put(MakeTransfer(1, State::Running, 1000, 250));
        // A resuming transfer counts as running, so the bar does not drop back while a connection
        // is being restored.
        source.Put(MakeTransfer(2, State::Resuming, 3000, 1000));
        source.Put(MakeTransfer(3, State::Queued, 5000, 0));
        source.Put(MakeTransfer(4, State::Finished, 7000, 7000));
        source.Put(MakeTransfer(5, State::Running, -1, 400));
        source.Put(MakeTransfer(6, State::Failed, 100, 50));
        QVERIFY(model.AnyRunning());
        // 250 of 1000 and 1000 of 3000 make 1250 of 4000. The 400 bytes of id 5 are left out,
        // since its size is unknown and they would push the share too high.
        QCOMPARE(model.RunningDone(), 1250);
        QCOMPARE(model.RunningSize(), 4000);
        // The count does include id 5: ids 1, 2 and 5 are moving, even though two of them supply
        // the bytes.
        QCOMPARE(model.RunningDownloads(), 3);
        QCOMPARE(model.RunningUploads(), 0);
        const int before = changed.count();
        // The same record again leaves the totals as they were, so runningChanged must stay quiet.
        source.Put(MakeTransfer(3, State::Queued, 5000, 0)); // nothing changed for the bar
        QCOMPARE(changed.count(), before);
        // Ends the three moving transfers. The queued id 3 remains with its 5000 bytes and must
        // not keep the bar alive.
        for (quint64 id : {1, 2, 5})
            source.Put(MakeTransfer(id, State::Finished, 10, 10));
        QVERIFY(!model.AnyRunning());
        QCOMPARE(model.RunningSize(), 0);
    }

    // The status line of the running transfers: what runs, how many, and the share done.
    void runningTransfersText_data() {
        QTest::addColumn<int>("downloads");
        QTest::addColumn<int>("uploads");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        const QString one = T("transfers.running.onefile");
        // Builds the expected text for several files; a single file has a text of its own, held in
        // one.
        const auto files = [](int count) { return FormatText(T("transfers.running.files"), {count}); };
        const auto share = [](const QString &what, int percent) {
            return FormatText(T("transfers.running.share"),
                              {what, FormatText(T("transfers.percent"), {percent})});
        };
        const QString twoDownloads = FormatText(T("transfers.running.download"), {files(2)});
        QTest::newRow("nothing runs") << 0 << 0 << qint64(0) << qint64(0) << QString();
        QTest::newRow("two downloads") << 2 << 0 << qint64(350) << qint64(1000) << share(twoDownloads, 35);
        // One of three bytes is 33.3 %, cut to 33.
        QTest::newRow("one upload") << 0 << 1 << qint64(1) << qint64(3)
                                    << share(FormatText(T("transfers.running.upload"), {one}), 33);
        // Downloads and uploads together take the neutral wording and are added up to three files.
        // 99.9 % is cut to 99, so 100 does not show while a byte is still to come.
        QTest::newRow("both") << 1 << 2 << qint64(999) << qint64(1000)
                              << share(FormatText(T("transfers.running.transfer"), {files(3)}), 99);
        // A total size of 0 means no size is known: the text ends without a share, and nothing is
        // divided by 0.
        QTest::newRow("sizes unknown") << 2 << 0 << qint64(0) << qint64(0) << twoDownloads;
        // Twice the known size is held at 100 %.
        QTest::newRow("more done than known")
            << 2 << 0 << qint64(2000) << qint64(1000) << share(twoDownloads, 100);
    }
    void runningTransfersText() {
        QFETCH(int, downloads);
        QFETCH(int, uploads);
        QFETCH(qint64, done);
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QCOMPARE(RunningTransfersText(downloads, uploads, done, size), text);
    }

    // The state travels as an int and is cast back in the test. A ranMs of -1 stands for a
    // transfer that never started.
    void worthNotifying_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("ranMs");
        QTest::addColumn<bool>("told");
        QTest::newRow("finished after a minute") << int(State::Finished) << 60000 << true;
        // The limit itself is long enough; one millisecond less, in the next row, is not.
        QTest::newRow("finished at the limit") << int(State::Finished) << int(kNotifiedTransferMs) << true;
        QTest::newRow("finished quickly") << int(State::Finished) << int(kNotifiedTransferMs) - 1 << false;
        QTest::newRow("failed after a minute") << int(State::Failed) << 60000 << true;
        // A cancelled transfer is not told however long it ran, while a failed one of the same
        // length is.
        QTest::newRow("cancelled after a minute") << int(State::Cancelled) << 60000 << false;
        QTest::newRow("never started") << int(State::Failed) << -1 << false;
        // This record gets an end time like the others, so it is the state that must rule it out.
        QTest::newRow("still running") << int(State::Running) << 60000 << false;
    }
    void worthNotifying() {
        QFETCH(int, state);
        QFETCH(int, ranMs);
        QFETCH(bool, told);
        TransferRecord record = MakeTransfer(1, State(state), 100, 100);
        record.ended = QDateTime::currentDateTimeUtc();
        // The start is counted back from the end, so the running time is exactly ranMs and does
        // not depend on how fast the test runs.
        if (ranMs >= 0)
            record.started = record.ended.addMSecs(-ranMs);
        QCOMPARE(WorthNotifying(record), told);
    }
};

QTEST_GUILESS_MAIN(TransferListModelTest)
#include "test_transfer_list_model.moc"
