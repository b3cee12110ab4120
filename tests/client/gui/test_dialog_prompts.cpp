// The message dialogs the user answers: which button Enter presses, and that a message
// naming a very long file still fits on the screen.
#include "core/util/message_box.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "gui/common/dialog_prompts.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Runs `look` on the dialog once it is up, then presses Enter in it.
void PressEnterWhenShown(std::function<void(QWidget &)> look) {
    // The caller opens a blocking dialog right after this returns, so the timer lives on the heap
    // and ticks from that dialog's event loop. It removes itself when its work is done.
    auto *poll = new QTimer;
    poll->setInterval(20);
    int tries = 0;
    // Everything is captured by value because the locals are gone when the first tick comes;
    // `mutable` lets the stored copy of `tries` count from tick to tick.
    QObject::connect(poll, &QTimer::timeout, [poll, look, tries]() mutable {
        QWidget *dialog = QApplication::activeModalWidget();
        // Waits up to 500 ticks of 20 ms, about ten seconds. On the 500th tick without a dialog
        // the test is false and control falls through to stop the timer.
        if (!dialog && ++tries < 500)
            return;
        poll->stop();
        // This runs inside the timer's own signal, so the timer is deleted later, not here.
        poll->deleteLater();
        if (!dialog)
            return;
        // Looking comes before the key, since Enter may close the dialog and its sizes must be
        // read while it is up.
        look(*dialog);
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
    });
    poll->start();
}

} // namespace

class DialogPromptsTest : public QObject {
    Q_OBJECT

    DialogPrompts prompts_;

private slots:
    void initTestCase() {
        // The override is set first, so the reload runs with the source folder in force. With the
        // variable unset the folder becomes "/".
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
        ReloadTables();
        InstallPrompts(&prompts_);
    }
    // Withdraws the pointer to `prompts_` before the test object holding it is destroyed.
    void cleanupTestCase() { InstallPrompts(nullptr); }

    void enterPressesThePreferredButton_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("safeQuestion"); // asked with No as the preferred answer
        QTest::addColumn<int>("answer");
        QTest::newRow("OK") << int(MessageButtons::Ok) << false << int(MessageResult::Ok);
        QTest::newRow("plain question") << int(MessageButtons::YesNo) << false << int(MessageResult::Yes);
        QTest::newRow("replace question") << int(MessageButtons::YesNo) << true << int(MessageResult::No);
        // With three buttons both rows expect No, whereas with plain YesNo the flag turns the
        // answer from Yes to No.
        QTest::newRow("replace question with Yes to all")
            << int(MessageButtons::YesNoYesToAll) << true << int(MessageResult::No);
        QTest::newRow("Yes to all beside No")
            << int(MessageButtons::YesNoYesToAll) << false << int(MessageResult::No);
    }
    void enterPressesThePreferredButton() {
        QFETCH(int, buttons);
        QFETCH(bool, safeQuestion);
        QFETCH(int, answer);
        // Must come before the question, which blocks until it is answered. There is nothing to
        // look at here, only Enter to press.
        PressEnterWhenShown([](QWidget &) {});
        const auto ask = safeQuestion ? &AskByKeyDefaultNo : &ShowMessageByKey;
        QCOMPARE(int(ask("confirmreplace", MessageKind::Warning, MessageButtons(buttons), "a.txt", {})),
                 answer);
    }

    // A 300-character name (or a path ending in one, or a server reply holding it) in a
    // message: the dialog stays within the screen and still shows both ends of the name.
    void longNamesFitOnTheScreen_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // 6 + 288 + 8 = 302 characters without a space, so line wrapping alone cannot make it fit.
        const QString name = "start-" + QString(288, 'n') + "-end.txt";
        QTest::newRow("replace question") << "confirmreplace" << name << QString();
        QTest::newRow("path of a delete") << "delete_file_failed"
                                          << "Projects/2026/" + name << "550 Delete operation failed.";
        QTest::newRow("reply naming the file") << "delete_file_failed"
                                               << "a.txt"
                                               << "550 " + name + ": refused.";
    }
    void longNamesFitOnTheScreen() {
        QFETCH(QString, key);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const int screenWidth = QApplication::primaryScreen()->availableGeometry().width();
        // Zero means that no dialog came up; the check for a width above 0 below then fails.
        int dialogWidth = 0;
        int textWidth = 0;
        int widestWord = 0; // lines wrap between words only
        QString shown;
        PressEnterWhenShown([&](QWidget &dialog) {
            dialogWidth = dialog.frameGeometry().width();
            // Without this label `shown` stays empty and the last two checks fail, although the
            // width check passes with 0 in 0.
            if (const auto *text = dialog.findChild<QLabel *>("messageText")) {
                shown = text->text();
                textWidth = text->width();
                for (const QString &word : shown.split(QRegularExpression("\\s+")))
                    widestWord = qMax(widestWord, text->fontMetrics().horizontalAdvance(word));
            }
        });
        ShowMessageByKey(key, MessageKind::Warning, MessageButtons::Ok, first, second);
        QVERIFY2(dialogWidth > 0 && dialogWidth <= screenWidth,
                 qPrintable(QString("%1 of %2").arg(dialogWidth).arg(screenWidth)));
        QVERIFY2(widestWord <= textWidth, qPrintable(QString("%1 in %2").arg(widestWord).arg(textWidth)));
        // Picks the argument that carries the long name. For the delete path the ends sought are
        // "Projects/202" and "nnnn-end.txt"; for the reply they are "550 start-nn" and "xt:
        // refused.".
        const QString named = second.contains("start-") ? second : first;
        QVERIFY(shown.contains(named.left(12)));
        QVERIFY(shown.contains(named.right(12)));
    }
};

QTEST_MAIN(DialogPromptsTest)
#include "test_dialog_prompts.moc"
