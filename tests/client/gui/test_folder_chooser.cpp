// The folder chooser of downloads starts where the user chose last, on the offscreen platform.
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "gui/common/dialog_prompts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

class FolderChooserTest : public QObject {
    Q_OBJECT

    // Runs the chooser; `answer` sees the file dialog once it shows and closes it. Returns
    // the folder the dialog started in.
    static QString StartFolderOf(DialogPrompts &prompts, std::optional<QString> &chosen,
                                 const std::function<void(QFileDialog &)> &answer) {
        QString start;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            QFileDialog *dialog = modal ? modal->findChild<QFileDialog *>() : nullptr;
            if (dialog == nullptr || !start.isEmpty())
                return;
            start = dialog->directory().absolutePath();
            answer(*dialog);
        });
        watcher.start(20);
        chosen = prompts.ChooseFolder();
        return start;
    }

private slots:
    void initTestCase() {
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
        ReloadTables();
    }

    void chooserStartsInTheLastFolderChosen() {
        QTemporaryDir scratch;
        const QString target = QDir(scratch.path()).absoluteFilePath("downloads");
        QVERIFY(QDir().mkpath(target));
        DialogPrompts prompts;
        std::optional<QString> chosen;
        const auto choose = [&](QFileDialog &dialog) {
            dialog.setDirectory(target);
            QMetaObject::invokeMethod(&dialog, "accept");
        };
        const auto cancel = [](QFileDialog &dialog) { dialog.reject(); };

        QCOMPARE(StartFolderOf(prompts, chosen, choose), QDir::homePath());
        QCOMPARE(chosen, std::optional<QString>(target));
        QCOMPARE(StartFolderOf(prompts, chosen, cancel), target);
        QCOMPARE(chosen, std::nullopt);
        // A cancel keeps the last choice; a folder that went away gives the home folder.
        QCOMPARE(StartFolderOf(prompts, chosen, cancel), target);
        QVERIFY(QDir(target).removeRecursively());
        QCOMPARE(StartFolderOf(prompts, chosen, cancel), QDir::homePath());
    }
};

QTEST_MAIN(FolderChooserTest)
#include "test_folder_chooser.moc"
