// The message dialogs the user answers: which button Enter presses.
#include "core/util/message_box.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "gui/common/dialog_prompts.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Runs `look` on the dialog once it is up, then presses Enter in it.
void PressEnterWhenShown(std::function<void(QWidget &)> look) {
    auto *poll = new QTimer;
    poll->setInterval(20);
    int tries = 0;
    QObject::connect(poll, &QTimer::timeout, [poll, look, tries]() mutable {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog && ++tries < 500)
            return;
        poll->stop();
        poll->deleteLater();
        if (!dialog)
            return;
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
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
        ReloadTables();
        InstallPrompts(&prompts_);
    }
    void cleanupTestCase() { InstallPrompts(nullptr); }

    void enterPressesThePreferredButton_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("safeQuestion"); // asked with No as the preferred answer
        QTest::addColumn<int>("answer");
        QTest::newRow("OK") << int(MessageButtons::Ok) << false << int(MessageResult::Ok);
        QTest::newRow("plain question") << int(MessageButtons::YesNo) << false << int(MessageResult::Yes);
        QTest::newRow("replace question") << int(MessageButtons::YesNo) << true << int(MessageResult::No);
        QTest::newRow("replace question with Yes to all")
            << int(MessageButtons::YesNoYesToAll) << true << int(MessageResult::No);
        QTest::newRow("Yes to all beside No")
            << int(MessageButtons::YesNoYesToAll) << false << int(MessageResult::No);
    }
    void enterPressesThePreferredButton() {
        QFETCH(int, buttons);
        QFETCH(bool, safeQuestion);
        QFETCH(int, answer);
        PressEnterWhenShown([](QWidget &) {});
        const auto ask = safeQuestion ? &AskByKeyDefaultNo : &ShowMessageByKey;
        QCOMPARE(int(ask("confirmreplace", MessageKind::Warning, MessageButtons(buttons), "a.txt", {})),
                 answer);
    }
};

QTEST_MAIN(DialogPromptsTest)
#include "test_dialog_prompts.moc"
