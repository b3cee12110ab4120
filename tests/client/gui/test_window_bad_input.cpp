// The main window with a damaged view table or missing skin pictures: it still lays out,
// says what is missing and signs in; and its corners are see-through where the skin is.
#include "core/util/log.h"
#include "scripted_prompts.h"
#include "storage_fixture.h"
#include "window_test_folder.h"
#include "window_test_main.h"
#include "window_under_test.h"

#include <QImage>

class WindowBadInputTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;
    std::unique_ptr<WindowTestFolder> folder_;

private slots:
    void initTestCase() {
        fixture_ = std::make_unique<StorageFixture>();
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
    }
    void init() {
        folder_ = std::make_unique<WindowTestFolder>();
        folder_->SetText("welcome.url", "");
        folder_->SetView("ctrlbrowser.url_is_local", "true");
    }
    void cleanup() { folder_.reset(); }
    void cleanupTestCase() { fixture_.reset(); }

    void damagedViewTableStillLaysOut_data() {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("changed"); // "key=value"
        QTest::addColumn<QString>("logLine");
        QTest::newRow("no window sizes")
            << QStringList{"client.width", "client.height", "client.minWidth", "client.minHeight"}
            << QStringList{} << "Can't find \"client.width\"";
        QTest::newRow("sizes that are not numbers")
            << QStringList{} << QStringList{"client.width=wide", "client.minHeight=1O0"}
            << "GetView( client.width): not an integer value";
        QTest::newRow("no progress box")
            << QStringList{"progress.left", "progress.top", "progress.width", "progressbar.left"}
            << QStringList{} << "Can't find \"progress.width\"";
        QTest::newRow("button without position")
            << QStringList{"files.left", "files.top"} << QStringList{} << "Can't find \"files.left\"";
        QTest::newRow("help panel size not a number")
            << QStringList{} << QStringList{"controlpanel.width=$zz", "controlpanel.top="}
            << "GetView( controlpanel.width): not an integer value";
        QTest::newRow("no picture names") << QStringList{"topLeft.bitmap", "centerTop.bitmap", "files.normal"}
                                          << QStringList{} << "Can't find \"topLeft.bitmap\"";
    }
    void damagedViewTableStillLaysOut() {
        QFETCH(QStringList, removed);
        QFETCH(QStringList, changed);
        QFETCH(QString, logLine);
        for (const QString &key : removed)
            folder_->RemoveView(key);
        for (const QString &pair : changed)
            folder_->SetView(pair.section('=', 0, 0), pair.section('=', 1));
        LogCapture log;
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        QVERIFY2(log.Contains(logLine), qPrintable(log.Lines().join('\n')));
        QVERIFY(under.window.isVisible());
        under.window.imgHelpClick();
        under.window.imgMaximizeClick();
        under.window.imgMaximizeClick();
        QVERIFY(under.SignIn("frank", "frank-pass"));
    }

    // A button or border whose pictures are missing: a log line naming it, and the window
    // still signs in (by Enter, should the sign-in button be the one without pictures).
    void missingPicturesAreNamed_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("side button") << "side_files.png"
                                     << "files";
        QTest::newRow("sign-in button") << "action_login.png"
                                        << "loginbutton";
        QTest::newRow("border corner") << "frame_top_left.png"
                                       << "topLeft";
        QTest::newRow("stretched border") << "frame_top_middle.png"
                                          << "topMiddle";
        QTest::newRow("window button") << "win_maximize.png"
                                       << "maximize";
    }
    void missingPicturesAreNamed() {
        QFETCH(QString, picture);
        QFETCH(QString, prefix);
        folder_->RemovePicture(picture);
        LogCapture log;
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        QVERIFY2(log.Contains(QString("Can't load images for \"%1\"").arg(prefix)),
                 qPrintable(log.Lines().join('\n')));
        TWelcomeFrame &welcome = under.window.Welcome();
        welcome.UserNameBox().setText("frank");
        QTest::keyClicks(&welcome.PasswordBox(), "frank-pass");
        QTest::keyClick(&welcome.PasswordBox(), Qt::Key_Return);
        QVERIFY(under.window.Session().IsSignedIn());
        QVERIFY(prompts.messages.isEmpty());
    }

    // The corners are cut out where the corner pictures have the key colour, at any size.
    void cornersAreSeeThrough_data() {
        QTest::addColumn<bool>("opaqueCorners");
        QTest::newRow("shipped corners") << false;
        QTest::newRow("corners without key colour") << true;
    }
    void cornersAreSeeThrough() {
        QFETCH(bool, opaqueCorners);
        if (opaqueCorners) {
            for (const char *name : {"frame_top_left.png", "frame_top_right.png", "frame_bottom_left.png",
                                     "frame_bottom_right.png"}) {
                QImage corner(folder_->Root() + "data/z2/skin/" + name);
                QVERIFY(!corner.isNull());
                corner.fill(Qt::darkBlue);
                QVERIFY(corner.save(folder_->Root() + "data/z2/skin/" + name));
            }
            folder_->RemovePicture("no-such-file.png"); // forgets the cached pictures
        }
        WindowUnderTest under(fixture_->RelayPort());
        for (const QSize size : {under.window.size(), QSize(700, 520)}) {
            under.window.resize(size);
            const QRegion mask = under.window.mask();
            const QRect all = under.window.rect();
            QVERIFY(mask.contains(all.center()));
            for (const QPoint corner : {all.topLeft(), all.topRight(), all.bottomLeft(), all.bottomRight()})
                QVERIFY2(mask.contains(corner) == opaqueCorners, qPrintable(QString("%1,%2 of %3x%4")
                                                                                .arg(corner.x())
                                                                                .arg(corner.y())
                                                                                .arg(size.width())
                                                                                .arg(size.height())));
        }
    }
};

WINDOW_TEST_MAIN(WindowBadInputTest)
#include "test_window_bad_input.moc"
