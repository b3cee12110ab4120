// The transfer page in the main window, fed by a transfer source of the test's own: reached by
// its side button and by Ctrl+T, driven by keys there, and the window's bar showing the running
// transfers together. The real relay and reference server sign the window in.
#include "core/transfers/transfer_list_model.h"
#include "gui/filepage/transfer_progress_bar.h"
#include "gui/skin/image_button.h"
#include "gui/skin/short_label.h"
#include "gui/transfers/transfer_list_view.h"
#include "gui/transfers/transfer_page.h"
#include "recorded_transfer_source.h"
#include "scripted_prompts.h"
#include "storage_fixture.h"
#include "window_test_folder.h"
#include "window_test_main.h"
#include "window_under_test.h"

#include <QStackedWidget>

using State = TransferRecord::State;

namespace {

QList<TransferRecord> MixedRecordsForLook() {
    const qint64 mebi = 1048576;
    TransferRecord upload = MakeTransfer(8, State::Running, 700 * mebi, 120 * mebi, 3 * mebi);
    upload.direction = TransferRecord::Direction::Upload;
    upload.name = "Holiday video.mp4";
    upload.remoteFolder = "/Pictures";
    TransferRecord failed = MakeTransfer(9, State::Failed, 12 * mebi, 5 * mebi, 0, "The connection was lost");
    failed.name = "Budget.csv";
    return {upload, failed, MakeTransfer(10, State::Finished, 2 * mebi, 2 * mebi),
            MakeTransfer(11, State::Queued, 40 * mebi, 0)};
}

} // namespace

class WindowTransfersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;
    std::unique_ptr<WindowTestFolder> folder_;

    static bool PageShown(WindowUnderTest &under) {
        auto *pages = under.window.findChild<QStackedWidget *>("pgPages");
        return under.window.ShownPage() == SessionPage::Transfers &&
               pages->currentWidget() == under.window.Transfers();
    }

private slots:
    void initTestCase() {
        folder_ = std::make_unique<WindowTestFolder>();
        folder_->SetText("welcome.url", "");
        fixture_ = std::make_unique<StorageFixture>();
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
    }
    void cleanupTestCase() {
        fixture_.reset();
        folder_.reset();
    }

    void reachedByButtonAndKeys() {
        RecordedTransferSource source;
        source.Put(MakeTransfer(7, State::Running, 1000, 100, 10));
        WindowUnderTest under(fixture_->RelayPort());
        under.window.AttachTransfers(source);
        TESimageFM &button = under.window.Button("imgTransfers");
        QVERIFY(button.isVisibleTo(&under.window));
        QVERIFY(!button.isEnabled()); // nothing to show before sign-in
        QVERIFY(under.SignInActive("frank", "frank-pass"));
        QVERIFY(button.isEnabled());
        QVERIFY(!button.toolTip().isEmpty());

        QTest::mouseClick(&button, Qt::LeftButton);
        QVERIFY(PageShown(under));
        QCOMPARE(under.window.PathLabel().Caption(), GetText("transfers"));
        QCOMPARE(QApplication::focusWidget(), &under.window.Transfers()->List());
        // For a look at the page in its window: QUORIX_TRANSFER_WINDOW_SHOT=FILE.png.
        if (const QString shot = qEnvironmentVariable("QUORIX_TRANSFER_WINDOW_SHOT"); !shot.isEmpty()) {
            for (const TransferRecord &record : MixedRecordsForLook())
                source.Put(record);
            under.window.grab().save(shot);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(source.cancelled, QList<quint64>{7});
        QVERIFY(PageShown(under)); // the window's Esc did not take the key away

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(under.window.ShownPage(), SessionPage::Files);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(PageShown(under));
        QCOMPARE(QApplication::focusWidget(), &under.window.Transfers()->List());
    }

    // Sum of done over sum of sizes of the moving transfers, on every page; cleared when none
    // moves any more.
    void barShowsTheRunningTogether() {
        RecordedTransferSource source;
        WindowUnderTest under(fixture_->RelayPort());
        under.window.AttachTransfers(source);
        QVERIFY(under.SignInActive("frank", "frank-pass"));
        auto *bar = under.window.findChild<TransferProgressBar *>("imgProgress");
        const int area = bar->sizeHint().width();
        QVERIFY(area > 0);
        QCOMPARE(bar->BarWidth(), 0);

        source.Put(MakeTransfer(1, State::Running, 1000, 0));
        QVERIFY(bar->TrackShown());
        QCOMPARE(bar->BarWidth(), 0);
        source.Put(MakeTransfer(1, State::Running, 1000, 900));
        source.Put(MakeTransfer(2, State::Running, 3000, 100));
        source.Put(MakeTransfer(3, State::Queued, 5000, 0));
        QCOMPARE(bar->BarWidth(), qRound(area * 1000 / 4000.0));
        under.window.UpdatePages(); // a page change keeps it
        QCOMPARE(bar->BarWidth(), qRound(area * 1000 / 4000.0));
        source.Put(MakeTransfer(1, State::Finished, 1000, 1000));
        QCOMPARE(bar->BarWidth(), qRound(area * 100 / 3000.0)); // the finished one left the sum
        source.Put(MakeTransfer(2, State::Failed, 3000, 100, 0, "Connection lost"));
        QCOMPARE(bar->BarWidth(), 0);
        QVERIFY(!bar->TrackShown());
    }
};

WINDOW_TEST_MAIN(WindowTransfersTest)
#include "test_window_transfers.moc"
