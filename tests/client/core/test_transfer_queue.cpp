// Transfers as jobs on a connection of their own: beside the window's session, resumed
// after a lost connection, and with the server's refusals.
#include "core/search/search_job.h"
#include "core/transfers/transfer_queue.h"
#include "core/transfers/transfer_requests.h"
#include "core/transfers/transfer_worker.h"
#include "core/util/tables.h"
#include "scripted_ftp_peer.h"
#include "session_internals.h"
#include "sparse_file.h"
#include "stepping_clock.h"
#include "transfer_fixture.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A large file made fast: sparse, with a mark at least every MiB so that an offset error shows.
TransferRecord RecordOf(const TransferQueue &queue, quint64 id) {
    for (const TransferRecord &record : queue.Records())
        if (record.id == id)
            return record;
    return {};
}

// The bytes that moved on the transfer connection's data links, per job: each progress
// report past the point the last one reached; a new transfer counts from where it started.
class MovedBytes {
public:
    explicit MovedBytes(TransferQueue &queue) : queue_(queue) {
        QObject::connect(&queue.Connection(), &TransferConnection::progress, &context_,
                         [this](qint64 position) { Add(position); });
    }
    qint64 Moved(quint64 id) const { return counts_.value(id).moved; }
    qint64 Position(quint64 id) const { return counts_.value(id).last; }

private:
    struct Count {
        qint64 last = 0;
        qint64 moved = 0;
    };
    // The queue runs one job at a time: the report is the running one's.
    void Add(qint64 position) {
        for (const TransferRecord &record : queue_.Records()) {
            if (record.state != TransferRecord::State::Running)
                continue;
            Count &count = counts_[record.id];
            if (position > count.last)
                count.moved += position - count.last;
            count.last = position;
        }
    }
    TransferQueue &queue_;
    QObject context_;
    QHash<quint64, Count> counts_;
};

// What shows in a transfer's target folder while it runs, looked at every few milliseconds:
// the target only whole, and besides it at most files of the hidden form given.
struct PartialWatch {
    PartialWatch(const QString &target, qint64 size, const QString &hiddenForm)
        : target(target), size(size), hidden(hiddenForm) {
        QObject::connect(&timer, &QTimer::timeout, [this] { Look(); });
        timer.start(5);
    }
    void Look() {
        const QFileInfo info(target);
        for (const QFileInfo &entry :
             QDir(info.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (entry.fileName() == info.fileName() && entry.size() == size)
                continue;
            if (!hidden.pattern().isEmpty() && hidden.match(entry.fileName()).hasMatch()) {
                hiddenSeen = true;
                continue;
            }
            if (!partials.contains(entry.fileName()))
                partials.insert(entry.fileName(), entry.size());
        }
    }
    const QString target;
    const qint64 size;
    const QRegularExpression hidden;
    // Each one's size when it was first seen.
    QMap<QString, qint64> partials;
    bool hiddenSeen = false;
    QString Partials() const {
        QStringList seen;
        for (auto it = partials.begin(); it != partials.end(); ++it)
            seen << QString("%1 (%2 bytes)").arg(it.key()).arg(it.value());
        return seen.join(", ");
    }
    QTimer timer;
};

// The offsets of the server's log lines "<what> resumed at <n>", in order.
QList<qint64> ResumedAt(const QString &log, const QString &what) {
    QList<qint64> offsets;
    const QRegularExpression line(what + QStringLiteral(" resumed at (\\d+)"));
    for (auto it = line.globalMatch(log); it.hasNext();)
        offsets << it.next().captured(1).toLongLong();
    return offsets;
}

} // namespace

class TransferQueueTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;

    QString Home() const { return fixture_->Root() + "/frank"; }

private slots:
    void initTestCase() {
        fixture_ = StartStorageFixture();
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
    }

    // A large download runs while the window's session lists, opens and searches: those end
    // long before the download, which arrives byte for byte.
    void downloadRunsBesideTheWindowsSession() {
        const qint64 size = 128ll << 20;
        SparseFile(Home() + "/Big/large.bin", size);
        WriteAll(Home() + "/Big/note.txt", "a note\n");
        WriteAll(Home() + "/Big/Inner/x.txt", "x\n");
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        QVERIFY(t.Enter("Big"));
        TransferQueue queue(t.session);
        queue.SetCacheFolder(t.cache.path());
        const quint64 id = queue.Download(t.session.HomeFolder() + "/Big/large.bin", false, size,
                                          t.local.path(), "large.bin");
        QTRY_VERIFY_WITH_TIMEOUT(RecordOf(queue, id).done > 0, 20000);

        QElapsedTimer took;
        took.start();
        QVERIFY(t.session.ProtectedCD(t.session.HomeFolder() + "/Big/Inner"));
        t.session.RefreshListing();
        QVERIFY(t.session.Listing().FindEntry("x.txt").has_value());
        QVERIFY(t.session.ProtectedCD(t.session.HomeFolder() + "/Big"));
        t.session.RefreshListing();
        t.downloads.ProtectedDownload("note.txt", t.local.path() + "/note.txt", true);
        QCOMPARE(ReadAll(t.local.path() + "/note.txt"), QByteArray("a note\n"));
        const SearchOutcome found = SearchJob(t.session, t.downloads).RunSearch("note");
        Q_UNUSED(found);
        const qint64 sessionMs = took.elapsed();
        QVERIFY2(!RecordOf(queue, id).Ended(), "the window's requests waited for the download");
        QVERIFY2(sessionMs < 5000, qPrintable(QString::number(sessionMs)));

        QTRY_VERIFY_WITH_TIMEOUT(RecordOf(queue, id).Ended(), 240000);
        const TransferRecord record = RecordOf(queue, id);
        QCOMPARE(record.state, TransferRecord::State::Finished);
        QCOMPARE(record.done, size);
        QCOMPARE(Digest(t.local.path() + "/large.bin"), Digest(Home() + "/Big/large.bin"));
        // Private while it arrived, the file takes the mode a new file gets in its folder.
        const mode_t umask = ::umask(022);
        ::umask(umask);
        QCOMPARE(QFileInfo(t.local.path() + "/large.bin").permissions() & QFileDevice::ReadOther,
                 (umask & 04) ? QFileDevice::Permissions() : QFileDevice::ReadOther);
        QVERIFY(!queue.Active());
        QFile::remove(Home() + "/Big/large.bin");
        QFile::remove(t.local.path() + "/large.bin");
    }

    // The transfer connection reports its progress to the window's thread at its own pace,
    // not once per piece received (each report wakes that thread), and its last report is
    // the whole file.
    void progressReachesTheWindowAtItsPace() {
        const qint64 size = 64ll << 20;
        SparseFile(Home() + "/Pace/pace.bin", size);
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        TransferQueue queue(t.session);
        queue.SetCacheFolder(t.cache.path());
        int reports = 0;
        qint64 last = 0;
        QElapsedTimer took;
        QObject::connect(&queue.Connection(), &TransferConnection::progress, &queue, [&](qint64 position) {
            if (reports++ == 0)
                took.start();
            last = position;
        });
        const quint64 id = queue.Download(t.session.HomeFolder() + "/Pace/pace.bin", false, size,
                                          t.local.path(), "pace.bin");
        QTRY_VERIFY_WITH_TIMEOUT(RecordOf(queue, id).Ended(), 120000);
        QCOMPARE(RecordOf(queue, id).state, TransferRecord::State::Finished);
        QCOMPARE(last, size);
        // One report per interval, the last one besides, and one of slack.
        const qint64 allowed = took.elapsed() / TransferWorker::kProgressIntervalMs + 3;
        QVERIFY2(reports <= allowed,
                 qPrintable(QStringLiteral("%1 reports in %2 ms").arg(reports).arg(took.elapsed())));
        QFile::remove(Home() + "/Pace/pace.bin");
        QFile::remove(t.local.path() + "/pace.bin");
    }

    // A folder tree is walked on the transfer connection; the shown listing stays.
    void folderTreeArrives() {
        WriteAll(Home() + "/Tree/Top/a.txt", "alpha\n");
        WriteAll(Home() + "/Tree/Top/Sub/b.txt", "beta\n");
        QVERIFY(QDir().mkpath(Home() + "/Tree/Top/Empty"));
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        QVERIFY(t.Enter("Tree"));
        TransferQueue queue(t.session);
        queue.SetCacheFolder(t.cache.path());
        const quint64 id =
            queue.Download(t.session.HomeFolder() + "/Tree/Top", true, -1, t.local.path(), "Top");
        QTRY_VERIFY_WITH_TIMEOUT(RecordOf(queue, id).Ended(), 30000);
        QCOMPARE(RecordOf(queue, id).state, TransferRecord::State::Finished);
        QCOMPARE(TreeOf(t.local.path()),
                 QStringList({"Top/", "Top/Empty/", "Top/Sub/", "Top/Sub/b.txt", "Top/a.txt"}));
        QCOMPARE(ReadAll(t.local.path() + "/Top/Sub/b.txt"), QByteArray("beta\n"));
        QVERIFY(t.session.Listing().FindEntry("Top").has_value());
    }

    // The relay goes away at about half of a large download and again at about half of the
    // upload queued after it, and comes back each time: both go on by themselves from where
    // the server says they stopped, move their bytes about once and arrive whole; neither
    // target folder ever shows a partial file under the target's name.
    void resumesAfterTheRelayCameBack() {
        const qint64 size = 512ll << 20;
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        const QString downSource = Home() + "/CutDown/down.bin";
        const QString downTarget = t.local.path() + "/down/down.bin";
        const QString upSource = t.local.path() + "/up/up.bin";
        const QString upTarget = Home() + "/CutUp/up.bin";
        const auto cleanUp = qScopeGuard([&] {
            for (const QString &path : {downSource, downTarget, upSource, upTarget})
                QFile::remove(path);
        });
        QFile::remove(upTarget);
        SparseFile(downSource, size);
        SparseFile(upSource, size);
        QVERIFY(QDir().mkpath(QFileInfo(downTarget).absolutePath()));
        QVERIFY(QDir().mkpath(QFileInfo(upTarget).absolutePath()));
        TransferQueue queue(t.session);
        queue.SetCacheFolder(t.cache.path());
        queue.SetRetryPauses({500, 1000, 2000});
        const QString home = t.session.HomeFolder();
        const quint64 down = queue.Download(home + "/CutDown/down.bin", false, size,
                                            QFileInfo(downTarget).absolutePath(), "down.bin");
        const quint64 up = queue.Upload(upSource, home + "/CutUp");
        MovedBytes moved(queue);
        PartialWatch downWatch(downTarget, size, "");
        PartialWatch upWatch(upTarget, size, R"(^\.upload-[0-9a-f]{16}\.part$)");

        QHash<quint64, qint64> cuts; // where each one was when the relay went away
        const auto cutAtHalf = [&](quint64 id) {
            QTRY_VERIFY_WITH_TIMEOUT(RecordOf(queue, id).done > size / 2, 120000);
            fixture_->StopRelay();
            QTRY_VERIFY_WITH_TIMEOUT(RecordOf(queue, id).state == TransferRecord::State::Resuming, 20000);
            // Bytes go on arriving while the relay ends: it was cut where the reports stopped.
            cuts[id] = moved.Position(id);
            QVERIFY(fixture_->StartRelay());
            QTRY_VERIFY_WITH_TIMEOUT(RecordOf(queue, id).Ended(), 120000);
            const TransferRecord record = RecordOf(queue, id);
            QVERIFY2(record.state == TransferRecord::State::Finished, qPrintable(record.failure));
        };
        cutAtHalf(down);
        if (QTest::currentTestFailed())
            return;
        cutAtHalf(up);
        if (QTest::currentTestFailed())
            return;
        downWatch.Look();
        upWatch.Look();

        QCOMPARE(Digest(downTarget), Digest(downSource));
        QCOMPARE(Digest(upTarget), Digest(upSource));
        QVERIFY2(downWatch.partials.isEmpty(), qPrintable(downWatch.Partials()));
        QVERIFY2(upWatch.partials.isEmpty(), qPrintable(upWatch.Partials()));
        QVERIFY2(upWatch.hiddenSeen, "the upload's part never showed in the server's folder");
        // Each went on once, from about where it was cut (the server's own count: for the
        // upload the part it kept, so not a copy of a file of that name).
        const QString log = fixture_->ServerLog();
        const QList<qint64> downResumed = ResumedAt(log, R"(download of "down.bin" by "frank")");
        const QList<qint64> upResumed = ResumedAt(log, R"(upload of "up.bin" by "frank" \(its kept part\))");
        QCOMPARE(downResumed.size(), 1);
        QCOMPARE(upResumed.size(), 1);
        for (const auto &[id, resumed] : {std::pair{down, downResumed[0]}, std::pair{up, upResumed[0]}}) {
            const QString figures = QString("cut at %1, resumed at %2, %3 bytes moved")
                                        .arg(cuts[id])
                                        .arg(resumed)
                                        .arg(moved.Moved(id));
            qInfo("%s", qPrintable(figures));
            QVERIFY2(qAbs(cuts[id] - size / 2) <= size / 5, qPrintable(figures));
            // An upload loses what was still on its way to the server (tens of MiB on a busy
            // machine); the bound on the bytes moved allows no more.
            QVERIFY2(resumed > 0 && qAbs(resumed - cuts[id]) <= size / 10, qPrintable(figures));
            QVERIFY2(moved.Moved(id) <= size * 11 / 10, qPrintable(figures));
        }
    }

    // A window whose sign-in fell back to the system's FTP proxy: its transfers go through
    // that proxy too, naming the relay as the server, as the window's own requests do.
    void transfersTakeTheWindowsProxyFallback() {
        const QByteArray data = "through the proxy\n";
        ScriptedFtpPeer proxy;
        proxy.On("SIZE", "213 " + QByteArray::number(data.size()) + "\r\n");
        proxy.On("RETR", [&](const QByteArray &) { return ScriptedFtpPeer::Reply{"226 Done\r\n", data}; });
        constexpr int kRelayPort = 9; // nothing listens there: only the proxy can answer
        StorageSession session(kRelayPort);
        SessionInternals::SetProxyText(session, "127.0.0.1:" + QString::number(proxy.Port()));
        TransferQueue queue(session);
        QTemporaryDir cache, local;
        queue.SetCacheFolder(cache.path());
        const quint64 id = queue.Download("/home/x/data.txt", false, data.size(), local.path(), "data.txt");
        QTRY_VERIFY_WITH_TIMEOUT(RecordOf(queue, id).Ended(), 20000);
        QVERIFY2(RecordOf(queue, id).state == TransferRecord::State::Finished,
                 qPrintable(RecordOf(queue, id).failure));
        QCOMPARE(ReadAll(local.path() + "/data.txt"), data);
        QVERIFY2(proxy.Received().contains(QStringLiteral("USER @127.0.0.1:%1").arg(kRelayPort)),
                 qPrintable(proxy.Received().join(", ")));
    }

    // A download cut off goes on by itself: a server that refuses REST sends the whole file
    // again, one that takes it sends the rest.
    void restartOnAServerThatRefusesOrTakesRest_data() {
        QTest::addColumn<QByteArray>("restReply");
        QTest::addColumn<bool>("fromTheStart");
        QTest::newRow("refused") << QByteArray("502 Not implemented\r\n") << true;
        QTest::newRow("taken") << QByteArray("350 Restarting\r\n") << false;
    }
    void restartOnAServerThatRefusesOrTakesRest() {
        QFETCH(QByteArray, restReply);
        QFETCH(bool, fromTheStart);
        QByteArray data;
        for (int i = 0; i < 20000; ++i)
            data += QByteArray::number(i) + ",";
        ScriptedFtpPeer peer;
        qint64 restAt = 0;
        int retrs = 0;
        peer.On("SIZE", "213 " + QByteArray::number(data.size()) + "\r\n");
        peer.On("REST", [&](const QByteArray &argument) {
            if (restReply.startsWith("350"))
                restAt = argument.toLongLong();
            return ScriptedFtpPeer::Reply{restReply};
        });
        peer.On("RETR", [&](const QByteArray &) {
            // The first one stalls after a third of the file, until the server goes away.
            if (retrs++ == 0)
                return ScriptedFtpPeer::Reply{"", data.left(data.size() / 3), true};
            return ScriptedFtpPeer::Reply{"226 Done\r\n", data.mid(restAt)};
        });
        StorageSession session(peer.Port());
        TransferQueue queue(session);
        QTemporaryDir cache, local;
        queue.SetCacheFolder(cache.path());
        queue.SetRetryPauses({100});
        const quint64 id = queue.Download("/home/x/data.txt", false, data.size(), local.path(), "data.txt");
        QTRY_COMPARE_WITH_TIMEOUT(RecordOf(queue, id).done, qint64(data.size() / 3), 20000);
        peer.DropControl();
        QTRY_VERIFY_WITH_TIMEOUT(RecordOf(queue, id).Ended(), 20000);
        QVERIFY2(RecordOf(queue, id).state == TransferRecord::State::Finished,
                 qPrintable(RecordOf(queue, id).failure));
        QCOMPARE(ReadAll(local.path() + "/data.txt"), data);
        QCOMPARE(retrs, 2);
        QCOMPARE(peer.Received().filter("REST ").size(), 1);
        QCOMPARE(restAt == 0, fromTheStart);
    }

    // An upload cut off goes on from the part the server says it kept; a server that kept
    // none gets the whole file again.
    void uploadGoesOnFromTheKeptPart_data() {
        QTest::addColumn<bool>("partKept");
        QTest::newRow("part kept") << true;
        QTest::newRow("no part") << false;
    }
    void uploadGoesOnFromTheKeptPart() {
        QFETCH(bool, partKept);
        QByteArray data;
        for (int i = 0; i < 400000; ++i)
            data += QByteArray::number(i) + ",";
        QTemporaryDir cache, local;
        WriteAll(local.path() + "/up.txt", data);
        ScriptedFtpPeer peer;
        QByteArray kept;
        qint64 restAt = 0;
        int stors = 0;
        peer.On("SITE PARTSIZE", [&](const QByteArray &) {
            return ScriptedFtpPeer::Reply{partKept ? "213 " + QByteArray::number(kept.size()) + "\r\n"
                                                   : QByteArray("550 No part kept\r\n")};
        });
        peer.On("REST", [&](const QByteArray &argument) {
            restAt = argument.toLongLong();
            return ScriptedFtpPeer::Reply{"350 Restarting\r\n"};
        });
        peer.On("STOR", [&](const QByteArray &) {
            // The first one stalls until the server goes away.
            return ScriptedFtpPeer::Reply{"226 Stored\r\n", {}, stors++ == 0};
        });
        StorageSession session(peer.Port());
        TransferQueue queue(session);
        queue.SetCacheFolder(cache.path());
        queue.SetRetryPauses({100});
        const quint64 id = queue.Upload(local.path() + "/up.txt", "/home/x");
        QTRY_VERIFY_WITH_TIMEOUT(peer.Stored().size() > data.size() / 4, 20000);
        // The part the server keeps ends a little before what reached it.
        kept = peer.Stored().left(peer.Stored().size() - 1000);
        peer.DropControl();
        QTRY_VERIFY_WITH_TIMEOUT(RecordOf(queue, id).Ended(), 20000);
        QVERIFY2(RecordOf(queue, id).state == TransferRecord::State::Finished,
                 qPrintable(RecordOf(queue, id).failure));
        QCOMPARE(stors, 2);
        QCOMPARE(restAt, partKept ? qint64(kept.size()) : 0);
        QCOMPARE((partKept ? kept : QByteArray()) + peer.Stored(), data);
    }

    // An account that allows one session: the transfer connection's sign-in is refused,
    // the record says why and the job tries again a few times before it fails.
    void sessionLimitIsSaidPlainly() {
        WriteAll(fixture_->Root() + "/carol/c.txt", "carol\n");
        TransferSession t(*fixture_, "carol", "carol-pass");
        QVERIFY(t.signedIn);
        TransferQueue queue(t.session);
        queue.SetCacheFolder(t.cache.path());
        queue.SetRetryPauses({50, 50, 50});
        QSignalSpy changes(&queue, &TransferQueue::transferChanged);
        const quint64 id =
            queue.Download(t.session.HomeFolder() + "/c.txt", false, 6, t.local.path(), "c.txt");
        QTRY_VERIFY_WITH_TIMEOUT(RecordOf(queue, id).Ended(), 30000);
        const TransferRecord record = RecordOf(queue, id);
        QCOMPARE(record.state, TransferRecord::State::Failed);
        QCOMPARE(record.failure, GetText("transfer.toomanysessions"));
        bool resumingSeen = false;
        for (const QList<QVariant> &call : changes)
            resumingSeen |= call.at(0).value<TransferRecord>().state == TransferRecord::State::Resuming;
        QVERIFY(resumingSeen);
        // The window's own session is untouched.
        QVERIFY(t.session.ProtectedCD(t.session.HomeFolder()).ok || t.session.Connected());
    }

    // Deleting or renaming what a queued or running transfer works on is refused with a
    // message: the folder a download comes from, a file inside it, the folder an upload goes
    // into. Other entries are free.
    void changesOfTransferredEntriesAreRefused_data() {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("folder of a download") << false << "Busy" << true;
        QTest::newRow("folder an upload goes into") << true << "Busy" << true;
        QTest::newRow("another folder") << false << "Free" << false;
        QTest::newRow("a name that only begins alike") << true << "Bus" << false;
    }
    void changesOfTransferredEntriesAreRefused() {
        QFETCH(bool, upload);
        QFETCH(QString, name);
        QFETCH(bool, refused);
        WriteAll(Home() + "/Guard/Busy/file.txt", "busy\n");
        QVERIFY(QDir().mkpath(Home() + "/Guard/Free"));
        QVERIFY(QDir().mkpath(Home() + "/Guard/Bus"));
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        QVERIFY(t.Enter("Guard"));
        TransferQueue queue(t.session);
        queue.SetCacheFolder(t.cache.path());
        TransferRequests requests(t.session, queue);
        WriteAll(t.local.path() + "/new.txt", "new\n");
        const QString folder = t.session.HomeFolder() + "/Guard/Busy";
        if (upload)
            queue.Upload(t.local.path() + "/new.txt", folder);
        else
            queue.Download(folder + "/file.txt", false, 5, t.local.path(), "file.txt");
        QCOMPARE(requests.RefuseWhileTransferred({name}), refused);
        QCOMPARE(t.prompts.Keys(), refused ? QStringList{"transfer.entrybusy"} : QStringList{});
        QTRY_VERIFY_WITH_TIMEOUT(!queue.Active(), 20000);
        QVERIFY(!requests.RefuseWhileTransferred({name}));
        QFile::remove(Home() + "/Guard/Busy/new.txt");
    }

    // The transfers run beside the window's session: its states stay those of an idle
    // session (nothing runs on it, nothing locks the window's controls); the window draws
    // the transfers from the transfer list.
    void transfersLeaveTheSessionIdle() {
        SparseFile(Home() + "/Bar/bar.bin", 8 << 20);
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        QVERIFY(t.Enter("Bar"));
        TransferQueue queue(t.session);
        queue.SetCacheFolder(t.cache.path());
        TransferRequests requests(t.session, queue);
        const SessionActivity &activity = t.session.Activity();
        QSignalSpy running(&activity, &SessionActivity::runningChanged);
        QSignalSpy busy(&activity, &SessionActivity::busyChanged);
        QSignalSpy locked(&activity, &SessionActivity::transferringChanged);
        QVERIFY(requests.QueueDownloads({"bar.bin"}, t.local.path()));
        QTRY_VERIFY_WITH_TIMEOUT(!queue.Active(), 30000);
        QCOMPARE(ReadAll(t.local.path() + "/bar.bin"), ReadAll(Home() + "/Bar/bar.bin"));
        QCOMPARE(queue.Records().first().state, TransferRecord::State::Finished);
        QVERIFY(running.isEmpty());
        QVERIFY(busy.isEmpty());
        QVERIFY(locked.isEmpty());
        // Asked again, the replace question comes first; No queues nothing.
        t.prompts.Answer(MessageResult::No);
        QVERIFY(requests.QueueDownloads({"bar.bin"}, t.local.path()));
        QCOMPARE(t.prompts.Keys(), QStringList{"download.confirmreplace"});
        QCOMPARE(queue.Records().size(), 1);
    }

    // An upload into the shown folder that ends while the user's operation holds the session
    // lists the folder once the session is idle again: the operation may itself be a listing
    // read before the file arrived.
    void uploadEndedWhileBusyIsListedOnceIdle() {
        QDir().mkpath(Home() + "/UpBusy");
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        QVERIFY(t.Enter("UpBusy"));
        TransferQueue queue(t.session);
        queue.SetCacheFolder(t.cache.path());
        TransferRequests requests(t.session, queue);
        WriteAll(t.local.path() + "/later.txt", "arrives while busy\n");
        t.session.SetBusy(true);
        QVERIFY(requests.QueueUploads({t.local.path() + "/later.txt"}, t.session.CurrentFolder()));
        QTRY_VERIFY_WITH_TIMEOUT(!queue.Active(), 30000);
        QCOMPARE(queue.Records().first().state, TransferRecord::State::Finished);
        QVERIFY(!t.session.Listing().FindEntry("later.txt").has_value());
        t.session.SetBusy(false);
        QTRY_VERIFY_WITH_TIMEOUT(t.session.Listing().FindEntry("later.txt").has_value(), 10000);
    }

    // A drop whose uploads all arrived after more than ten seconds ends with the attention
    // sound; a shorter one, or one that lost a file, is silent.
    void longDropEndsWithASound_data() {
        QTest::addColumn<int>("stepSeconds");
        QTest::addColumn<bool>("intoAMissingFolder");
        QTest::addColumn<int>("sounds");
        QTest::newRow("long") << 11 << false << 1;
        QTest::newRow("short") << 5 << false << 0;
        QTest::newRow("long but failed") << 11 << true << 0;
    }
    void longDropEndsWithASound() {
        QFETCH(int, stepSeconds);
        QFETCH(bool, intoAMissingFolder);
        QFETCH(int, sounds);
        QVERIFY(QDir().mkpath(Home() + "/Drop"));
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        TransferQueue queue(t.session);
        queue.SetCacheFolder(t.cache.path());
        TransferRequests requests(t.session, queue);
        int played = 0;
        requests.SetAttentionSound([&] { ++played; });
        WriteAll(t.local.path() + "/d1.txt", "one\n");
        WriteAll(t.local.path() + "/d2.txt", "two\n");
        QFile::remove(Home() + "/Drop/d1.txt");
        QFile::remove(Home() + "/Drop/d2.txt");
        SteppingClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 0)), stepSeconds);
        InstallClock(&clock);
        const QString folder = t.session.HomeFolder() + (intoAMissingFolder ? "/Drop/none" : "/Drop");
        QVERIFY(requests.QueueDrop({t.local.path() + "/d1.txt", t.local.path() + "/d2.txt"}, folder));
        QTRY_VERIFY_WITH_TIMEOUT(!queue.Active(), 20000);
        InstallClock(nullptr);
        QCOMPARE(played, sounds);
        QCOMPARE(QFileInfo::exists(Home() + "/Drop/d2.txt"), !intoAMissingFolder);
    }

    // A sign-out of the window stops its transfers and the connection with its credentials.
    void signOutStopsTheTransfers() {
        SparseFile(Home() + "/Out/out.bin", 64 << 20);
        WriteAll(Home() + "/Out/after.txt", "after\n");
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        TransferQueue queue(t.session);
        queue.SetCacheFolder(t.cache.path());
        const QString home = t.session.HomeFolder();
        const quint64 running =
            queue.Download(home + "/Out/out.bin", false, 64 << 20, t.local.path(), "out.bin");
        const quint64 queued = queue.Download(home + "/Out/after.txt", false, 6, t.local.path(), "after.txt");
        QTRY_VERIFY_WITH_TIMEOUT(RecordOf(queue, running).done > 0, 20000);
        t.session.Disconnect();
        QTRY_VERIFY_WITH_TIMEOUT(!queue.Active(), 20000);
        QCOMPARE(RecordOf(queue, running).state, TransferRecord::State::Cancelled);
        QCOMPARE(RecordOf(queue, queued).state, TransferRecord::State::Cancelled);
        QTRY_VERIFY_WITH_TIMEOUT(!queue.Connection().SignedIn(), 10000);
        QVERIFY(TreeOf(t.local.path()).isEmpty());
    }

    // The connection signs in for the first job and out once it has been idle for a while;
    // queued jobs run one after the other; a queued one can be cancelled, a cancelled one
    // retried, and ended rows cleared.
    void queueRunsJobsInOrderAndSignsOut() {
        WriteAll(Home() + "/Q/one.txt", "one\n");
        WriteAll(Home() + "/Q/two.txt", "two\n");
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        TransferQueue queue(t.session, 500);
        queue.SetCacheFolder(t.cache.path());
        QSignalSpy signedIn(&queue.Connection(), &TransferConnection::signedInChanged);
        QSignalSpy removed(&queue, &TransferQueue::transferRemoved);
        const QString home = t.session.HomeFolder();
        const quint64 one = queue.Download(home + "/Q/one.txt", false, 4, t.local.path(), "one.txt");
        const quint64 two = queue.Download(home + "/Q/two.txt", false, 4, t.local.path(), "two.txt");
        QCOMPARE(RecordOf(queue, two).state, TransferRecord::State::Queued);
        queue.Cancel(two);
        QCOMPARE(RecordOf(queue, two).state, TransferRecord::State::Cancelled);
        QTRY_COMPARE_WITH_TIMEOUT(RecordOf(queue, one).state, TransferRecord::State::Finished, 20000);
        QVERIFY(!QFileInfo::exists(t.local.path() + "/two.txt"));
        queue.Retry(two);
        QTRY_COMPARE_WITH_TIMEOUT(RecordOf(queue, two).state, TransferRecord::State::Finished, 20000);
        QCOMPARE(ReadAll(t.local.path() + "/two.txt"), QByteArray("two\n"));
        QTRY_VERIFY_WITH_TIMEOUT(!queue.Connection().SignedIn(), 10000);
        QCOMPARE(signedIn.first().at(0).toBool(), true);
        queue.ClearEnded();
        QCOMPARE(removed.size(), 2);
        QVERIFY(queue.Records().isEmpty());
        QVERIFY(QDir(t.cache.path() + "/transfers").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TransferQueueTest)
#include "test_transfer_queue.moc"
