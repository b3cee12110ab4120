// The transfer page driven by keys and buttons over a transfer source of the test's own: which
// request reaches the source, that the keys stay with the list after each, that the window's
// own Esc does not take the list's key, and that every text of the page fits (also at 200 %).
#include "core/transfers/transfer_list_model.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "gui/skin/skin_style.h"
#include "gui/transfers/transfer_list_view.h"
#include "gui/transfers/transfer_page.h"
#include "recorded_transfer_source.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using State = TransferRecord::State;

namespace {

// The page in a window of its own, with an application-wide Esc as the main window has one.
struct PageUnderTest {
    RecordedTransferSource source;
    QWidget window;
    TransferPage *page = nullptr;
    QAction *windowEscape = nullptr;
    QStringList openedFolders;

    explicit PageUnderTest(const QList<TransferRecord> &records) {
        for (const TransferRecord &record : records)
            source.Put(record);
        page = new TransferPage(source, &window);
        page->SetFolderOpener([this](const QString &folder) { openedFolders << folder; });
        page->ImplementUISettings();
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        windowEscape = new QAction(&window);
        windowEscape->setShortcut(Qt::Key_Escape);
        windowEscape->setShortcutContext(Qt::ApplicationShortcut);
        window.addAction(windowEscape);
        window.resize(760, 400);
        window.show();
        window.activateWindow();
        page->FocusList();
    }
    bool Ready() { return QTest::qWaitForWindowActive(&window); }
    void SelectRow(int row) { page->List().setCurrentIndex(page->Model().index(row, 0)); }
    bool ListHasFocus() const { return QApplication::focusWidget() == &page->List(); }
};

QList<TransferRecord> MixedRecords() {
    return {MakeTransfer(11, State::Running, 1000, 400, 100), MakeTransfer(12, State::Queued, 1000, 0),
            MakeTransfer(13, State::Failed, 1000, 300, 0, "Connection lost"),
            MakeTransfer(14, State::Finished, 1000, 1000), MakeTransfer(15, State::Cancelled, 1000, 10)};
}

} // namespace

class TransferPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
        ReloadTables();
        auto *style = new SkinStyle; // as the program has it
        QApplication::setStyle(style);
        QApplication::setPalette(style->standardPalette());
    }

    void keysReachTheSource_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<quint64>>("cancelled");
        QTest::addColumn<QList<quint64>>("retried");
        using Ids = QList<quint64>;
        QTest::newRow("Esc on a running row cancels it") << 0 << int(Qt::Key_Escape) << Ids{11} << Ids{};
        QTest::newRow("Delete on a running row cancels it") << 0 << int(Qt::Key_Delete) << Ids{11} << Ids{};
        QTest::newRow("Esc on a queued row cancels it") << 1 << int(Qt::Key_Escape) << Ids{12} << Ids{};
        QTest::newRow("Esc on a finished row does nothing") << 3 << int(Qt::Key_Escape) << Ids{} << Ids{};
        QTest::newRow("Delete on a failed row does nothing") << 2 << int(Qt::Key_Delete) << Ids{} << Ids{};
        QTest::newRow("Enter on a failed row retries it") << 2 << int(Qt::Key_Return) << Ids{} << Ids{13};
        QTest::newRow("keypad Enter on a failed row retries it")
            << 2 << int(Qt::Key_Enter) << Ids{} << Ids{13};
        QTest::newRow("Enter on a running row does nothing") << 0 << int(Qt::Key_Return) << Ids{} << Ids{};
        QTest::newRow("Enter on a cancelled row does nothing") << 4 << int(Qt::Key_Return) << Ids{} << Ids{};
    }
    void keysReachTheSource() {
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(QList<quint64>, cancelled);
        QFETCH(QList<quint64>, retried);
        PageUnderTest under(MixedRecords());
        QVERIFY(under.Ready());
        under.SelectRow(row);
        QSignalSpy windowEscapes(under.windowEscape, &QAction::triggered);
        QTest::keyClick(&under.page->List(), Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(under.source.cancelled, cancelled);
        QCOMPARE(under.source.retried, retried);
        QCOMPARE(windowEscapes.count(), 0); // the list's key, not the window's
        QVERIFY(under.ListHasFocus());
    }

    void buttonsDoTheSameAndLeaveTheKeysWithTheList() {
        PageUnderTest under(MixedRecords());
        QVERIFY(under.Ready());
        const auto button = [&](const char *name) -> QPushButton & {
            return *under.page->findChild<QPushButton *>(QLatin1String(name));
        };
        under.SelectRow(0);
        QVERIFY(button("btnTransferCancel").isEnabled());
        QVERIFY(!button("btnTransferRetry").isEnabled());
        QTest::mouseClick(&button("btnTransferCancel"), Qt::LeftButton);
        QCOMPARE(under.source.cancelled, QList<quint64>{11});
        QVERIFY(under.ListHasFocus());

        QTest::keyClick(&under.page->List(), Qt::Key_Down);
        QTest::keyClick(&under.page->List(), Qt::Key_Down); // the failed row
        QVERIFY(!button("btnTransferCancel").isEnabled());
        QVERIFY(button("btnTransferRetry").isEnabled());
        QTest::mouseClick(&button("btnTransferRetry"), Qt::LeftButton);
        QCOMPARE(under.source.retried, QList<quint64>{13});
        QVERIFY(under.ListHasFocus());

        QTest::mouseClick(&button("btnTransferOpenFolder"), Qt::LeftButton);
        QTest::keyClick(&under.page->List(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(under.openedFolders, QStringList({"/tmp/downloads", "/tmp/downloads"}));
        QVERIFY(under.ListHasFocus());
    }

    // Clear finished drops the ended rows; a row stays selected, so Delete goes on working.
    void clearFinishedKeepsARowToActOn_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Ctrl+L") << true;
        QTest::newRow("button") << false;
    }
    void clearFinishedKeepsARowToActOn() {
        QFETCH(bool, byKey);
        PageUnderTest under(MixedRecords());
        QVERIFY(under.Ready());
        under.SelectRow(3); // the finished row goes
        auto *clear = under.page->findChild<QPushButton *>(QStringLiteral("btnTransferClear"));
        QVERIFY(clear->isEnabled());
        if (byKey)
            QTest::keyClick(&under.page->List(), Qt::Key_L, Qt::ControlModifier);
        else
            QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(under.source.clears, 1);
        QCOMPARE(under.page->Model().rowCount(), 2);
        QVERIFY(!clear->isEnabled());
        QVERIFY(under.ListHasFocus());
        QTest::keyClick(&under.page->List(), Qt::Key_Delete);
        QCOMPARE(under.source.cancelled.size(), 1);
    }

    // The first transfer of an empty list is selected at once: its keys work without a click.
    void aNewTransferIsSelected() {
        PageUnderTest under({});
        QVERIFY(under.Ready());
        under.source.Put(MakeTransfer(21, State::Running, 100, 0));
        QTest::keyClick(&under.page->List(), Qt::Key_Escape);
        QCOMPARE(under.source.cancelled, QList<quint64>{21});
    }

    // Run again with QT_SCALE_FACTOR=2 (client_transfer_page_200).
    void textsFit() {
        PageUnderTest under(MixedRecords());
        QVERIFY(under.Ready());
        const TransferListView &list = under.page->List();
        const QFontMetrics metrics(list.font());
        QHeaderView *header = list.header();
        for (int column = 1; column < TransferListModel::ColumnCount; ++column) {
            const QString caption = under.page->Model().headerData(column, Qt::Horizontal).toString();
            QVERIFY2(header->sectionSize(column) > metrics.horizontalAdvance(caption), qPrintable(caption));
            for (int row = 0; row < under.page->Model().rowCount(); ++row) {
                if (column == TransferListModel::StateColumn && row == 2)
                    continue; // a failure's reason may be long: its tooltip holds it whole
                const QString text = under.page->Model().index(row, column).data().toString();
                QVERIFY2(header->sectionSize(column) > metrics.horizontalAdvance(text), qPrintable(text));
            }
        }
        for (QPushButton *button : under.page->findChildren<QPushButton *>())
            QVERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(button->text()),
                     qPrintable(button->text()));
        if (const QString shots = qEnvironmentVariable("QUORIX_TRANSFER_PAGE_SHOT"); !shots.isEmpty())
            under.window.grab().save(shots);
    }
};

QTEST_MAIN(TransferPageTest)
#include "test_transfer_page.moc"
