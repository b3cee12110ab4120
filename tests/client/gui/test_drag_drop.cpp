// Files dropped on a control and dragged out of it: what the target accepts and reports, and
// data made only when a target asks for it.
#include "core/files/client_engine.h"
#include "gui/common/drop_file_source.h"
#include "gui/common/drop_file_target.h"
#include "gui/filepage/file_list_view.h"
#include "gui/filepage/file_list_widget.h"
#include "gui/filepage/file_page.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWidget>

namespace {

// The caller owns the result. A drag event keeps only a pointer to it, so it has to outlive every
// event built on it.
QMimeData *Files(const QStringList &urls) {
    auto *data = new QMimeData;
    QList<QUrl> list;
    for (const QString &url : urls)
        list << QUrl(url);
    data->setUrls(list);
    return data;
}

} // namespace

// Drag events are built by hand and delivered with `sendEvent`, which returns only after the
// widget has handled them. No mouse or real drag is needed, and each result can be checked on the
// next line.
class DragDropTest : public QObject {
    Q_OBJECT

private slots:
    void targetDecidesAtEveryMoveAndReportsTheDrop() {
        QWidget list;
        list.resize(200, 200);
        TDropFileTarget target;
        target.Register(&list);
        QVERIFY(list.acceptDrops());
        QList<QPoint> asked;
        // The handler's return value is the decision: the proposed action accepts, `IgnoreAction`
        // refuses. It also notes each position, so the test can see when it was asked.
        target.SetDragOverHandler([&](const QPoint &at, Qt::DropActions, Qt::DropAction proposed) {
            asked << at;
            return at.y() < 100 ? proposed : Qt::IgnoreAction; // the lower half refuses
        });
        QSignalSpy drops(&target, &TDropFileTarget::drop);
        QSignalSpy leaves(&target, &TDropFileTarget::leave);
        std::unique_ptr<QMimeData> data(Files({"file:///tmp/a.txt", "file:///tmp/b%20c.txt", "http://h/x"}));

        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&list, &enter);
        QVERIFY(enter.isAccepted());
        // y = 150 is in the refusing half. The refusal holds for this position only: the next
        // move, to y = 30, is accepted again.
        QDragMoveEvent lower(QPoint(10, 150), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&list, &lower);
        QVERIFY(!lower.isAccepted());
        QDragMoveEvent upper(QPoint(20, 30), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&list, &upper);
        QVERIFY(upper.isAccepted());
        // One question for each event, in order, with the refused move included; the target does
        // not reuse an earlier answer.
        QCOMPARE(asked, QList<QPoint>({QPoint(10, 10), QPoint(10, 150), QPoint(20, 30)}));

        // Leaving and coming back.
        QDragLeaveEvent leave;
        QApplication::sendEvent(&list, &leave);
        QCOMPARE(leaves.size(), 1);
        // A leave ends the drag for the target, so a new enter has to come before the drop.
        QApplication::sendEvent(&list, &enter);

        QDropEvent drop(QPointF(20, 30), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&list, &drop);
        // The signal carries the paths, the position and the chosen effect, in that order; the
        // checks index its arguments by that.
        QCOMPARE(drops.size(), 1);
        // Only local files travel; names are decoded.
        QCOMPARE(drops.first().at(0).toStringList(), QStringList({"/tmp/a.txt", "/tmp/b c.txt"}));
        QCOMPARE(drops.first().at(1).toPoint(), QPoint(20, 30));

        target.Unregister();
        QVERIFY(!list.acceptDrops());
    }

    // The source learns the effect the target chose, whatever keys were held: told "move"
    // for what was only copied, a source would delete the user's originals.
    void dropReportsTheEffectTheTargetChose_data() {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("no key") << int(Qt::NoModifier);
        QTest::newRow("Shift") << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl") << int(Qt::ControlModifier);
    }
    void dropReportsTheEffectTheTargetChose() {
        QFETCH(int, modifiers);
        QWidget list;
        TDropFileTarget target;
        target.Register(&list);
        // Always answers copy, even when Shift, by custom the key for a move, is held.
        target.SetDragOverHandler(
            [](const QPoint &, Qt::DropActions, Qt::DropAction) { return Qt::CopyAction; });
        QSignalSpy drops(&target, &TDropFileTarget::drop);
        std::unique_ptr<QMimeData> data(Files({"file:///tmp/a.txt"}));
        // Move is on offer too, so a target that followed the keys instead of the handler could
        // report it and be caught here.
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        const auto keys = Qt::KeyboardModifiers(modifiers);
        QDragEnterEvent enter(QPoint(1, 1), offered, data.get(), Qt::LeftButton, keys);
        QApplication::sendEvent(&list, &enter);
        QDropEvent drop(QPointF(1, 1), offered, data.get(), Qt::LeftButton, keys);
        QApplication::sendEvent(&list, &drop);
        QVERIFY(drop.isAccepted());
        // The event's drop action is what the source is told, and the signal's third argument is
        // what the receiver is told. The two must agree, or one side would move what the other
        // copied.
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        QCOMPARE(drops.size(), 1);
        QCOMPARE(drops.first().at(2).value<Qt::DropAction>(), Qt::CopyAction);
    }

    // Files can be dropped on the file page in either view.
    void filePageTakesDropsInBothViews_data() {
        QTest::addColumn<bool>("thumbnails");
        QTest::newRow("report view") << false;
        QTest::newRow("thumbnail view") << true;
    }
    void filePageTakesDropsInBothViews() {
        QFETCH(bool, thumbnails);
        // Declared before the page, so the engine is destroyed after the page that was built on
        // it.
        ClientEngine engine(1);
        FilePage page(engine, nullptr);
        page.List().SetThumbnailView(thumbnails);
        // In a scrolling view the drag events arrive at the viewport, not at the view itself, so
        // the viewport is what must accept drops.
        QWidget *viewport =
            thumbnails ? page.List().ThumbnailListView().viewport() : page.List().ReportView().viewport();
        QVERIFY(viewport->acceptDrops());
        std::unique_ptr<QMimeData> data(Files({"file:///tmp/a.txt"}));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        // Kept for later because a failing `QVERIFY` returns from the function at once, and the
        // leave below would then never be sent.
        const bool accepted = enter.isAccepted();
        // The drag leaves again, as a real one does: the application keeps the widget that took
        // the enter as the drag's target, and the next test's drop would go to it once deleted.
        QDragLeaveEvent leave;
        QApplication::sendEvent(viewport, &leave);
        QVERIFY(accepted);
    }

    void targetRefusesWhatHoldsNoFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain text") << "text";
        QTest::newRow("only web addresses") << "web";
    }
    void targetRefusesWhatHoldsNoFiles() {
        QFETCH(QString, kind);
        QWidget list;
        TDropFileTarget target;
        target.Register(&list);
        QSignalSpy drops(&target, &TDropFileTarget::drop);
        std::unique_ptr<QMimeData> data(kind == "text" ? new QMimeData : Files({"http://h/x"}));
        // The text reads like a path but is plain text with no URL in it, so it does not count as
        // a file.
        if (kind == "text")
            data->setText("/tmp/a.txt");
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&list, &enter);
        QDropEvent drop(QPointF(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&list, &drop);
        // Web addresses pass the enter, since the data does hold URLs, and are refused only at the
        // drop, when no local path is left. Plain text is refused from the start.
        QCOMPARE(enter.isAccepted(), kind != "text");
        QVERIFY(!drop.isAccepted());
        QCOMPARE(drops.size(), 0);
    }

    void dataIsMadeOnlyWhenATargetAsks() {
        int downloads = 0;
        // The names are known up front; the callback fills in where the files ended up and returns
        // true for success. It counts its calls through a reference, so `downloads` is declared
        // before the data.
        DeferredFileData data({"Report.doc", "Photos"}, [&](QStringList &paths) {
            ++downloads;
            paths = {"/cache/1_1/Report.doc", "/cache/1_1/Photos"};
            return true;
        });
        QSignalSpy supplied(&data, &DeferredFileData::supplied);
        // Looking at the formats costs nothing.
        QVERIFY(data.hasFormat("text/uri-list"));
        QVERIFY(data.hasUrls());
        QCOMPARE(downloads, 0);
        // The first request for content runs the callback. The `data()` call after it must give
        // the same two files from the kept result, each address ended by CR LF, the last one too.
        QCOMPARE(data.urls(), QList<QUrl>({QUrl::fromLocalFile("/cache/1_1/Report.doc"),
                                           QUrl::fromLocalFile("/cache/1_1/Photos")}));
        QCOMPARE(data.data("text/uri-list"),
                 QByteArray("file:///cache/1_1/Report.doc\r\nfile:///cache/1_1/Photos\r\n"));
        QCOMPARE(downloads, 1); // asked twice, made once
        // Announced once for the files made, not once for each request.
        QCOMPARE(supplied.size(), 1);
    }

    void aCancelledDownloadGivesTheTargetNothing() {
        // False stands for a cancelled download. Both ways of asking then come back empty and
        // `supplied` is never emitted, so a listener cannot take the cancelled drag for a finished
        // one.
        DeferredFileData data({"Report.doc"}, [](QStringList &) { return false; });
        QSignalSpy supplied(&data, &DeferredFileData::supplied);
        QVERIFY(data.urls().isEmpty());
        QVERIFY(data.data("text/uri-list").isEmpty());
        QCOMPARE(supplied.size(), 0);
    }

    void dragThreshold_data() {
        QTest::addColumn<QPoint>("moved");
        QTest::addColumn<bool>("drag");
        // The distance is a setting of the application, so the rows are worked out from it and not
        // written as fixed pixels.
        const int d = QApplication::startDragDistance();
        QTest::newRow("no movement") << QPoint(0, 0) << false;
        QTest::newRow("just short") << QPoint(d - 1, 0) << false;
        QTest::newRow("at the threshold") << QPoint(d, 0) << true;
        // Tells the sum of both axes from the straight distance. With d = 10 the move is (6, 6):
        // the sum 12 reaches the threshold, while neither axis nor the straight distance of about
        // 8.5 does.
        QTest::newRow("diagonal") << QPoint(d / 2 + 1, d / 2 + 1) << true;
    }
    void dragThreshold() {
        QFETCH(QPoint, moved);
        QFETCH(bool, drag);
        // Only the offset between the two points varies; with d = 10 the "just short" row compares
        // (50, 50) with (59, 50).
        QCOMPARE(TDropFileSource::DragDetect(QPoint(50, 50), QPoint(50, 50) + moved), drag);
    }
};

QTEST_MAIN(DragDropTest)
#include "test_drag_drop.moc"
