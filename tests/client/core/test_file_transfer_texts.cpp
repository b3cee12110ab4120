// Size texts of the file list and the status line's transfer text.
#include "core/files/transfer_progress.h"
#include "core/listing/size_text.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"

#include <QLocale>
#include <QTest>

class FileTransferTextsTest : public QObject {
    Q_OBJECT

    static QString T(const char *key) { return GetText(QString::fromLatin1(key)); }

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale::c()); // "." as the decimal separator
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
        ReloadTables();
        QVERIFY(!T("bytes").isEmpty());
    }

    void formatSize_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("unitKey");
        QTest::newRow("zero") << qint64(0) << "0"
                              << "bytes";
        QTest::newRow("1023") << qint64(1023) << "1023"
                              << "bytes";
        QTest::newRow("1024") << qint64(1024) << "1.00"
                              << "kb";
        QTest::newRow("1536") << qint64(1536) << "1.50"
                              << "kb";
        QTest::newRow("just below 1 MiB") << qint64(1048575) << "1024.00"
                                          << "kb";
        QTest::newRow("1048576") << qint64(1048576) << "1.00"
                                 << "mb";
        QTest::newRow("just below 1 GiB") << qint64(1073741823) << "1024.00"
                                          << "mb";
        QTest::newRow("1 GiB") << qint64(1073741824) << "1.00"
                               << "gb";
        QTest::newRow("five GiB") << qint64(5) * 1073741824 << "5.00"
                                  << "gb";
        QTest::newRow("no thousands separator") << qint64(2000) * 1073741824 << "2000.00"
                                                << "gb";
    }
    void formatSize() {
        QFETCH(qint64, size);
        QFETCH(QString, number);
        QFETCH(QString, unitKey);
        QCOMPARE(FormatSize(size), number + GetText(unitKey));
    }

    void statusText_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("countText");
        QTest::addColumn<QString>("totalText");
        const qint64 mebi = 1048576;
        const qint64 gibi = 1073741824;
        QTest::newRow("bytes of bytes")
            << qint64(512) << qint64(1000) << "512" + T("bytesof") << "1000" + T("bytes");
        QTest::newRow("1023 bytes") << qint64(1023) << mebi << "1023" + T("bytesof") << "1.00" + T("mb");
        QTest::newRow("1024 is kb") << qint64(1024) << mebi << "1.00" + T("kbof") << "1.00" + T("mb");
        QTest::newRow("1048575 is still kb") << mebi - 1 << gibi << "1024.00" + T("kbof") << "1.00" + T("gb");
        QTest::newRow("1048576 is mb") << mebi << gibi << "1.00" + T("mbof") << "1.00" + T("gb");
        QTest::newRow("1073741823 is still mb")
            << gibi - 1 << 2 * gibi << "1024.00" + T("mbof") << "2.00" + T("gb");
        QTest::newRow("1073741824 is gb") << gibi << 2 * gibi << "1.00" + T("gbof") << "2.00" + T("gb");
    }
    void statusText() {
        QFETCH(qint64, count);
        QFETCH(qint64, total);
        QFETCH(QString, countText);
        QFETCH(QString, totalText);
        QCOMPARE(TransferStatusText(count, total),
                 countText + " " + totalText + T("sentrecv") + " " + T("esctocancel"));
    }

    void progressThirds_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("thirds");
        QTest::newRow("nothing yet") << qint64(0) << qint64(100) << 0;
        QTest::newRow("no total") << qint64(50) << qint64(0) << 0;
        QTest::newRow("one third of a percent") << qint64(1) << qint64(300) << 1;
        QTest::newRow("a half rounds up") << qint64(1) << qint64(600) << 1;
        QTest::newRow("below a half rounds down") << qint64(1) << qint64(601) << 0;
        QTest::newRow("two thirds") << qint64(2) << qint64(3) << 200;
        QTest::newRow("half") << qint64(50) << qint64(100) << 150;
        QTest::newRow("complete") << qint64(100) << qint64(100) << 300;
        QTest::newRow("large sizes do not overflow")
            << qint64(3) * 1073741824 * 1024 << qint64(6) * 1073741824 * 1024 << 150;
    }
    void progressThirds() {
        QFETCH(qint64, count);
        QFETCH(qint64, total);
        QFETCH(int, thirds);
        QCOMPARE(ProgressThirds(count, total), thirds);
    }
};

QTEST_GUILESS_MAIN(FileTransferTextsTest)
#include "test_file_transfer_texts.moc"
