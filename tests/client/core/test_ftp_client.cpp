// The FTP component against a real vsftpd on loopback.
#include "core/ftp/ftp_client.h"
#include "core/listing/folder_listing.h"
#include "core/util/process_services.h"
#include "test_support.h"
#include "vsftpd_server.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

QByteArray Sha(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "unreadable";
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

void WriteBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class FtpClientTest : public QObject {
    Q_OBJECT

    std::unique_ptr<VsftpdServer> server_;
    testsupport::TempDir local_;

    QString Local(const QString &name) const {
        return QString::fromStdString(local_.path().string()) + "/" + name;
    }

    // A signed-in client in "/pub".
    std::unique_ptr<TFtpClient> SignedIn() {
        auto ftp = std::make_unique<TFtpClient>();
        ftp->Settings().port = QString::number(server_->Port());
        ftp->Settings().userName = "anonymous";
        ftp->Settings().password = "guest@example.org";
        ftp->Settings().timeoutSeconds = 20;
        if (!ftp->Connect()) {
            qWarning() << "sign-in failed:" << ftp->LastResponse() << ftp->LastError();
            return nullptr;
        }
        ftp->Settings().remoteFolder = "/pub";
        if (!ftp->Cwd() || !ftp->TypeImage())
            return nullptr;
        return ftp;
    }

private slots:
    void initTestCase() {
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/"); // the shipped tables
        server_ = std::make_unique<VsftpdServer>();
        if (!server_->Started())
            QSKIP(qPrintable(server_->Error()));
    }

    void signInAndFolders() {
        auto ftp = std::make_unique<TFtpClient>();
        QSignalSpy done(ftp.get(), &TFtpClient::requestDone);
        QSignalSpy replies(ftp.get(), &TFtpClient::display);
        QSignalSpy commands(ftp.get(), &TFtpClient::command);
        ftp->Settings().port = QString::number(server_->Port());
        ftp->Settings().userName = "anonymous";
        ftp->Settings().password = "guest@example.org";
        QVERIFY2(ftp->Connect(), qPrintable(ftp->LastResponse() + ftp->LastError()));
        QVERIFY(ftp->Connected());
        QVERIFY(ftp->LastResponse().contains("230"));
        QCOMPARE(done.last().at(0).value<FtpRequest>(), FtpRequest::Connect);
        QVERIFY(done.last().at(1).toBool());
        QVERIFY(ftp->Pwd());
        QCOMPARE(replies.last().at(0).toString(), QString("257 \"/\" is the current directory"));
        ftp->Settings().remoteFolder = "//pub"; // doubled slashes are collapsed before sending
        QVERIFY(ftp->Cwd());
        QCOMPARE(commands.last().at(0).toString(), QString("CWD /pub"));
        ftp->Settings().remoteFolder = "/missing";
        QVERIFY(!ftp->Cwd());
        QCOMPARE(ftp->StatusCode(), 550);
        QVERIFY(ftp->Connected()); // a refused request leaves the session usable
        QVERIFY(ftp->Ready());
        QVERIFY(ftp->Quit());
        QVERIFY(!ftp->Connected());
    }

    void wrongPassword() {
        TFtpClient ftp;
        ftp.Settings().port = QString::number(server_->Port());
        ftp.Settings().userName = "anonymous";
        ftp.Settings().password = "wrong@pass";
        QVERIFY(!ftp.Connect());
        QCOMPARE(ftp.StatusCode(), 530);
    }

    void nothingListens() {
        TFtpClient ftp;
        ftp.Settings().port = QString::number(testsupport::FreeLoopbackPort());
        ftp.Settings().userName = "anonymous";
        QVERIFY(!ftp.Connect());
        QVERIFY(!ftp.Connected());
        QVERIFY(!ftp.LastError().isEmpty());
    }

    void transfersAreByteIdentical_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("0 B") << 0;
        QTest::newRow("1 B") << 1;
        QTest::newRow("4096 B") << 4096;
        QTest::newRow("10 MiB") << 10 * 1024 * 1024;
    }
    void transfersAreByteIdentical() {
        QFETCH(int, size);
        auto ftp = SignedIn();
        QVERIFY(ftp);
        const QString name = QString("up_%1.bin").arg(size);
        const QByteArray bytes =
            QByteArray::fromStdString(testsupport::RandomBytes(size_t(size), unsigned(size)));
        WriteBytes(Local(name), bytes);
        QSignalSpy progress(ftp.get(), &TFtpClient::progress);
        ftp->Settings().localFileName = Local(name);
        ftp->Settings().remoteFileName = name;
        QVERIFY2(ftp->Put(), qPrintable(ftp->LastResponse() + " " + ftp->LastError()));
        QCOMPARE(Sha(server_->Pub() + "/" + name), Sha(Local(name)));
        if (size > 0)
            QCOMPARE(progress.last().at(0).toLongLong(), qint64(size));

        QVERIFY(ftp->Size());
        QCOMPARE(ftp->SizeResult(), qint64(size));

        ftp->Settings().localFileName = Local("down_" + name);
        QVERIFY2(ftp->Get(), qPrintable(ftp->LastResponse() + " " + ftp->LastError()));
        QCOMPARE(Sha(Local("down_" + name)), Sha(Local(name)));
        QCOMPARE(QFileInfo(Local("down_" + name)).size(), qint64(size));
    }

    void missingFileCannotBeFetched() {
        auto ftp = SignedIn();
        QVERIFY(ftp);
        ftp->Settings().remoteFileName = "nothing.bin";
        QVERIFY(!ftp->Size());
        QCOMPARE(ftp->SizeResult(), -1LL);
        ftp->Settings().localFileName = Local("nothing.bin");
        QVERIFY(!ftp->Get());
        QCOMPARE(ftp->StatusCode(), 550);
        QVERIFY(ftp->Connected());
        QVERIFY(ftp->Pwd()); // the session goes on
    }

    void listingBecomesEntries() {
        auto ftp = SignedIn();
        QVERIFY(ftp);
        ftp->Settings().remoteFileName = "Listed Folder";
        QVERIFY(ftp->MakeDir());
        WriteBytes(server_->Pub() + "/listed file.txt", QByteArray(1234, 'x'));
        FolderListing listing;
        listing.BeginListing("/pub", "/");
        connect(ftp.get(), &TFtpClient::displayFile, &listing, &FolderListing::OnListingLine);
        QSignalSpy lines(ftp.get(), &TFtpClient::displayFile);
        ftp->Settings().remoteFileName.clear();
        ftp->Settings().displayFileMode = true;
        QVERIFY(ftp->TypeAscii());
        QVERIFY2(ftp->List(), qPrintable(ftp->LastResponse() + " " + ftp->LastError()));
        QVERIFY(ftp->TypeImage());
        QVERIFY(lines.count() >= 2);
        for (const QList<QVariant> &line : lines)
            QVERIFY(!line.at(0).toString().endsWith('\r'));
        const auto folder = listing.FindEntry("Listed Folder");
        QVERIFY(folder);
        QVERIFY(folder->IsFolder());
        const auto file = listing.FindEntry("listed file.txt");
        QVERIFY(file);
        QCOMPARE(file->Size(), 1234LL);
        QVERIFY(file->Modified() > 0);
        QVERIFY(listing.PendingLine().isEmpty());

        // Without display-file mode nothing is handed out.
        lines.clear();
        ftp->Settings().displayFileMode = false;
        QVERIFY(ftp->List());
        QCOMPARE(lines.count(), 0);
    }

    void renameDeleteAndFolders() {
        auto ftp = SignedIn();
        QVERIFY(ftp);
        WriteBytes(server_->Pub() + "/old.txt", "abc");
        chown(QFile::encodeName(server_->Pub() + "/old.txt").constData(), QFileInfo(server_->Pub()).ownerId(),
              QFileInfo(server_->Pub()).groupId());
        ftp->Settings().remoteFileName = "old.txt";
        QVERIFY2(ftp->Rename("new.txt"), qPrintable(ftp->LastResponse()));
        QVERIFY(QFile::exists(server_->Pub() + "/new.txt"));
        QVERIFY(!QFile::exists(server_->Pub() + "/old.txt"));
        ftp->Settings().remoteFileName = "new.txt";
        QVERIFY(ftp->Delete());
        QVERIFY(!QFile::exists(server_->Pub() + "/new.txt"));
        QVERIFY(!ftp->Delete());
        QCOMPARE(ftp->StatusCode(), 550);

        ftp->Settings().remoteFileName = "made";
        QVERIFY(ftp->MakeDir());
        QVERIFY(QFileInfo(server_->Pub() + "/made").isDir());
        QVERIFY(ftp->RemoveDir());
        QVERIFY(!QFileInfo::exists(server_->Pub() + "/made"));
    }

    void lineBreaksInArgumentsAreNeverSent_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("line feed") << "a.txt\nDELE victim.txt";
        QTest::newRow("carriage return") << "a.txt\rDELE victim.txt";
    }
    void lineBreaksInArgumentsAreNeverSent() {
        QFETCH(QString, name);
        auto ftp = SignedIn();
        QVERIFY(ftp);
        WriteBytes(server_->Pub() + "/victim.txt", "keep me");
        QSignalSpy commands(ftp.get(), &TFtpClient::command);
        ftp->Settings().remoteFileName = name;
        QVERIFY(!ftp->Delete());
        QVERIFY(!ftp->Size());
        QVERIFY(!ftp->MakeDir());
        QVERIFY(!ftp->Quote("SITE " + name));
        QVERIFY(!ftp->Rename(name));
        ftp->Settings().localFileName = Local("x");
        QVERIFY(!ftp->Get());
        QCOMPARE(ftp->StatusCode(), 501);
        QCOMPARE(commands.count(), 0);
        QVERIFY(QFile::exists(server_->Pub() + "/victim.txt"));
        QVERIFY(ftp->Connected());
        QVERIFY(ftp->Pwd());
    }

    void requestsInsideARequestAreRefused() {
        auto ftp = SignedIn();
        QVERIFY(ftp);
        const QByteArray bytes = QByteArray::fromStdString(testsupport::RandomBytes(4 * 1024 * 1024, 7));
        WriteBytes(Local("busy.bin"), bytes);
        bool nestedResult = true;
        bool tried = false;
        QTimer timer;
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, [&] {
            if (!tried) {
                tried = true;
                nestedResult = ftp->Pwd(); // a timer firing inside the transfer
                QVERIFY(!ftp->Ready());
            }
        });
        timer.start();
        ftp->Settings().localFileName = Local("busy.bin");
        ftp->Settings().remoteFileName = "busy.bin";
        QVERIFY(ftp->Put());
        timer.stop();
        QVERIFY(tried);
        QVERIFY(!nestedResult);
        QVERIFY(ftp->Ready());
        QCOMPARE(Sha(server_->Pub() + "/busy.bin"), Sha(Local("busy.bin")));
    }

    void abortEndsTransferAndSession() {
        auto ftp = SignedIn();
        QVERIFY(ftp);
        const QByteArray bytes = QByteArray::fromStdString(testsupport::RandomBytes(10 * 1024 * 1024, 9));
        WriteBytes(Local("abort.bin"), bytes);
        connect(ftp.get(), &TFtpClient::progress, ftp.get(), [&](qint64 bytesSoFar) {
            if (bytesSoFar > 1024 * 1024)
                ftp->Abort();
        });
        ftp->Settings().localFileName = Local("abort.bin");
        ftp->Settings().remoteFileName = "abort.bin";
        QVERIFY(!ftp->Put());
        QVERIFY(!ftp->Connected());
        QVERIFY(ftp->Ready());
        QVERIFY(!ftp->Aborting());
    }

    void proxyFormOfUser() {
        // The proxy is asked for the real server through the user name.
        TFtpClient ftp;
        QSignalSpy commands(&ftp, &TFtpClient::command);
        ftp.Settings().host = "127.0.0.1";
        ftp.Settings().port = "1501";
        ftp.Settings().userName = "demo";
        ftp.Settings().password = "x";
        ftp.Settings().connectionType = FtpConnectionType::FtpProxy;
        ftp.Settings().proxyHost = "127.0.0.1";
        ftp.Settings().proxyPort = server_->Port();
        QVERIFY(!ftp.Connect()); // vsftpd is no proxy and refuses that user
        QVERIFY(!commands.isEmpty());
        QCOMPARE(commands.first().at(0).toString(), QString("USER demo@127.0.0.1:1501"));
    }
};

QTEST_GUILESS_MAIN(FtpClientTest)
#include "test_ftp_client.moc"
