// Whether another process is still writing a file: what the lease probe and the look at the
// user's processes answer, and that the probe survives a writer opening the file meanwhile.
#include "core/files/file_in_use.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

class FileInUseTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString NewFile(const QString &name) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("text") != 4)
            return {};
        return path;
    }

private slots:
    void heldByAnotherProcess_data() {
        QTest::addColumn<QString>("redirect"); // how the other process holds the file open
        QTest::addColumn<bool>("inUse");
        QTest::newRow("not open") << QString() << false;
        QTest::newRow("open for reading") << "3<" << false;
        QTest::newRow("open for writing") << "3>>" << true;
    }
    void heldByAnotherProcess() {
        QFETCH(QString, redirect);
        QFETCH(bool, inUse);
        const QString path = NewFile(QStringLiteral("held.txt"));
        QVERIFY(!path.isEmpty());
        QProcess holder;
        if (!redirect.isEmpty()) {
            // The shell holds the file on descriptor 3 and says so once it does.
            holder.start(QStringLiteral("sh"),
                         {QStringLiteral("-c"),
                          QStringLiteral("exec %1\"$1\"; echo ready; sleep 10").arg(redirect),
                          QStringLiteral("sh"), path});
            QVERIFY(holder.waitForReadyRead(5000));
        }
        QCOMPARE(OpenForWritingElsewhere(path), inUse);
        holder.kill();
        holder.waitForFinished();
    }

    // A writer that opens the file while the probe holds its lease breaks the lease, and the
    // kernel signals the holder: that signal must not end the program.
    void probeSurvivesAWriterOpeningTheFile() {
        const QString path = NewFile(QStringLiteral("raced.txt"));
        QVERIFY(!path.isEmpty());
        const QByteArray native = QFile::encodeName(path);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            std::atomic<bool> stop{false};
            std::thread writer([&] {
                while (!stop) {
                    const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
                    if (fd >= 0)
                        ::close(fd);
                }
            });
            for (int i = 0; i < 20000; ++i)
                OpenForWritingElsewhere(path);
            stop = true;
            writer.join();
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status), qPrintable(QStringLiteral("ended by signal %1").arg(WTERMSIG(status))));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_GUILESS_MAIN(FileInUseTest)
#include "test_file_in_use.moc"
