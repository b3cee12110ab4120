// Entries from listing lines: pending lines, the entry record, special names, parent
// entry, collection mode and the list model.
#include "core/listing/entry_list_model.h"
#include "core/listing/folder_listing.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "strings_table_folder.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <limits>

namespace {
const QString home = "/home/demo";
const QString dirLine = "drwxr-xr-x 1 demo demo 4096 Jan  5 09:15 Photos";
const QString fileLine = "-rw-r--r-- 1 demo demo 5368709120 Mar 12  2004 big.iso";
} // namespace

class FolderListingTest : public QObject {
    Q_OBJECT

    StringsTableFolder tables_{"cdupitem=[Up]\nsharedfolder=Shared\ninbox.name=Mail\nlistingprefix=Listing\n"
                               "listingsuffix= items\nbuildinglist=Collecting \nitemsfound= "
                               "found\ncompanyfolderdisplay=Company\n"};

private slots:
    void sizeSplitBy65535() {
        const TFileFoundData big("big.iso", false, 5368709120LL);
        QCOMPARE(big.SizeHigh(), 81921u);
        QCOMPARE(big.SizeLow(), 16385u);
        QCOMPARE(big.Size(), 5368709120LL);
        QCOMPARE(TFileFoundData("x", false, 65535).Size(), 65535LL);
        QCOMPARE(TFileFoundData("x", false, 65535).SizeHigh(), 1u);
        QCOMPARE(TFileFoundData("d", true, 0).Attributes(), 16u);
        QCOMPARE(TFileFoundData("f", false, 0).Attributes(), 128u);
    }

    void sizeSplitIsExact_data() {
        QTest::addColumn<qint64>("size");
        QTest::newRow("zero") << 0LL;
        QTest::newRow("below the split") << 65534LL;
        QTest::newRow("the split") << 65535LL;
        QTest::newRow("high part needs 33 bits") << 65535LL * (1LL << 32);
        QTest::newRow("beyond double precision") << (1LL << 53) + 1;
        QTest::newRow("largest") << std::numeric_limits<qint64>::max();
    }
    void sizeSplitIsExact() {
        QFETCH(qint64, size);
        const TFileFoundData record("x", false, size);
        QCOMPARE(quint64(record.SizeHigh()), quint64(size / 65535));
        QCOMPARE(quint64(record.SizeLow()), quint64(size % 65535));
        QCOMPARE(record.Size(), size);
        FolderListing listing;
        listing.BeginListing(home, home);
        listing.OnListingLine(QString("-rw-r--r-- 1 demo demo %1 Mar 12  2004 big.iso").arg(size));
        QCOMPARE(listing.Entries().size(), 1);
        QCOMPARE(listing.Entries()[0].Size(), size);
    }

    void longNameCutTo259() {
        FolderListing listing;
        listing.BeginListing(home, home);
        listing.OnListingLine("-rw-r--r-- 1 demo demo 1 Jan  5 09:15 " + QString(300, 'n'));
        QCOMPARE(listing.Entries().size(), 1);
        QCOMPARE(listing.Entries()[0].Name(), QString(259, 'n'));
    }

    void lineSplitAtReadBoundaryIsJoined() {
        FolderListing listing;
        listing.BeginListing(home + "/sub", home);
        const int cut = 20;
        listing.OnListingLine(dirLine.left(cut));
        QCOMPARE(listing.Entries().size(), 0);
        QCOMPARE(listing.PendingLine(), dirLine.left(cut));
        listing.OnListingLine(dirLine.mid(cut));
        QCOMPARE(listing.Entries().size(), 1);
        QCOMPARE(listing.Entries()[0].Name(), QString("Photos"));
        QCOMPARE(listing.Entries()[0].Size(), 4096LL);
        QVERIFY(listing.PendingLine().isEmpty());
    }

    void piecesJoin_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("names");
        const QStringList split{dirLine.left(20), dirLine.mid(20)};
        QTest::newRow("whole lines") << QStringList{dirLine, fileLine} << QStringList{"Photos", "big.iso"};
        QTest::newRow("two pieces") << split << QStringList{"Photos"};
        QTest::newRow("three pieces")
            << QStringList{dirLine.left(10), dirLine.mid(10, 15), dirLine.mid(25)} << QStringList{"Photos"};
        QTest::newRow("split line after a summary line")
            << QStringList{"total 12", fileLine.left(30), fileLine.mid(30)} << QStringList{"big.iso"};
        QTest::newRow("three pieces after a summary line")
            << QStringList{"total 12", dirLine.left(10), dirLine.mid(10, 15), dirLine.mid(25)}
            << QStringList{"Photos"};
        QTest::newRow("split line after a run of garbage")
            << QStringList(1000, "no entry here") + split << QStringList{"Photos"};
        QTest::newRow("split line after an overlong line")
            << QStringList{QString(100000, 'x')} + split << QStringList{"Photos"};
    }
    void piecesJoin() {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, names);
        FolderListing listing;
        listing.BeginListing(home, home);
        for (const QString &line : lines)
            listing.OnListingLine(line);
        QStringList listed;
        for (const TFileFoundData &entry : listing.Entries())
            listed << entry.Name();
        QCOMPARE(listed, names);
        QVERIFY(listing.PendingLine().isEmpty());
    }

    void garbageRunKeepsPendingLineBounded() {
        FolderListing listing;
        listing.BeginListing(home, home);
        qsizetype longest = 0;
        for (int i = 0; i < 5000; ++i) {
            listing.OnListingLine("garbage that never parses");
            longest = std::max(longest, listing.PendingLine().size());
        }
        listing.OnListingLine(QString(1 << 20, 'x'));
        longest = std::max(longest, listing.PendingLine().size());
        QVERIFY2(longest <= FolderListing::kMaxPendingLength, qPrintable(QString::number(longest)));
        listing.OnListingLine(fileLine);
        QVERIFY(listing.PendingLine().isEmpty());
        QCOMPARE(listing.Entries().size(), 1);
    }

    void totalStaysPendingUntilALineParses() {
        FolderListing listing;
        listing.BeginListing(home, home);
        listing.OnListingLine("total 12");
        QCOMPARE(listing.PendingLine(), QString("total 12"));
        listing.OnListingLine(fileLine); // parses on its own: the pending line goes
        QVERIFY(listing.PendingLine().isEmpty());
        QCOMPARE(listing.Entries().size(), 1);
        QCOMPARE(listing.EntryCount(), 1);
        // A pending line survives into the next listing.
        listing.OnListingLine("total 3");
        listing.BeginListing(home, home);
        QCOMPARE(listing.PendingLine(), QString("total 3"));
    }

    void parentEntryRule_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("serverSendsParent");
        QTest::addColumn<bool>("collecting");
        QTest::addColumn<int>("parents");
        QTest::newRow("home folder") << home << false << false << 0;
        QTest::newRow("below home") << home + "/Photos" << false << false << 1;
        QTest::newRow("server listed ..") << home + "/Photos" << true << false << 1;
        QTest::newRow("root") << "/" << false << false << 0;
        QTest::newRow("collection mode") << home + "/Photos" << false << true << 0;
    }
    void parentEntryRule() {
        QFETCH(QString, folder);
        QFETCH(bool, serverSendsParent);
        QFETCH(bool, collecting);
        QFETCH(int, parents);
        FolderListing listing;
        listing.SetCollectionMode(collecting);
        listing.BeginListing(folder, home);
        if (serverSendsParent)
            listing.OnListingLine("drwxr-xr-x 1 demo demo 0 Jan  5 09:15 ..");
        listing.OnListingLine(dirLine);
        listing.AddParentEntryIfNeeded();
        int found = 0;
        for (const TFileFoundData &entry : listing.Entries())
            found += entry.Name() == ".." ? 1 : 0;
        QCOMPARE(found, parents);
        if (parents && !serverSendsParent) {
            const std::optional<TFileFoundData> parent = listing.FindEntry("..");
            QVERIFY(parent);
            QCOMPARE(parent->AlternateName(), QString(".."));
            QCOMPARE(parent->Size(), 0LL);
            QCOMPARE(parent->Modified(), 0.0);
        }
    }

    void displayNames_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("special");
        QTest::addColumn<QString>("shown");
        QTest::newRow("parent") << home + "/x"
                                << ".." << false << "[Up]";
        QTest::newRow("shared folder at home") << home << "_XyAQ23__9ui" << false << "Shared";
        QTest::newRow("shared folder elsewhere, not special") << home + "/x"
                                                              << "_XyAQ23__9ui" << false << "_XyAQ23__9ui";
        QTest::newRow("shared folder in a path, special") << home + "/x"
                                                          << "_XyAQ23__9ui/a/b" << true << "Shared/a/b";
        QTest::newRow("inbox at home") << home << "Inbox" << false << "Mail";
        QTest::newRow("inbox any case") << home << "INBOX" << false << "Mail";
        QTest::newRow("inbox in a path") << home + "/x"
                                         << "Inbox/mail1.txt" << true << "Mail/mail1.txt";
        QTest::newRow("a name that only starts with Inbox")
            << home << "Inboxes.txt" << false << "Inboxes.txt";
        QTest::newRow("root stays") << home << "/" << true << "/";
        QTest::newRow("empty stays") << home << "" << true << "";
    }
    void displayNames() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(bool, special);
        QFETCH(QString, shown);
        FolderListing listing;
        listing.BeginListing(folder, home);
        QCOMPARE(listing.DisplayName(name, special), shown);
    }

    void sharedAndCompanyFlags() {
        FolderListing listing;
        listing.SetSharedNames({"Photos"});
        listing.SetCompanyNames({"Acme"});
        listing.BeginListing(home, home);
        listing.OnListingLine(dirLine);
        listing.OnListingLine("drwxr-xr-x 1 demo demo 0 Jan  5 09:15 acme");
        listing.OnListingLine("drwxr-xr-x 1 demo demo 0 Jan  5 09:15 Acme");
        listing.OnListingLine("drwxr-xr-x 1 demo demo 0 Jan  5 09:15 _XyAQ23__9ui");
        QVERIFY(listing.FindEntry("Photos")->shared);
        QVERIFY(!listing.FindEntry("acme")->companyFolder); // compared with letter case
        QVERIFY(listing.FindEntry("Acme")->companyFolder);
        QVERIFY(listing.FindEntry("_XyAQ23__9ui")->shared);
        QVERIFY(!listing.FindEntry("photos"));
        QVERIFY(!FolderListing::FindEntry({}, "x"));
    }

    void savedListingComesBack() {
        FolderListing listing;
        listing.SetSharedNames({"Photos"});
        listing.BeginListing(home, home);
        listing.OnListingLine(dirLine);
        listing.OnListingLine(fileLine);
        const std::optional<TFileFoundData> found = listing.FindEntry("Photos");
        const ListingSnapshot saved = listing.SaveListing();

        listing.SetSharedNames({});
        listing.BeginListing(home + "/Photos", home);
        listing.OnListingLine("-rw-r--r-- 1 demo demo 1 Jan  5 09:15 inner.txt");
        QCOMPARE(found->Name(), QString("Photos")); // a copy, untouched by the new listing
        QVERIFY(found->shared);

        listing.RestoreListing(saved);
        QCOMPARE(listing.Entries().size(), 2);
        QCOMPARE(listing.EntryCount(), 2);
        QCOMPARE(listing.RemoteFolder(), home);
        QVERIFY(listing.AtHome());
        QVERIFY(listing.IsShared("Photos"));
        QVERIFY(!listing.FindEntry("inner.txt"));
        QVERIFY(listing.FindEntry("big.iso"));

        listing.EmptyList();
        QVERIFY(listing.Entries().isEmpty());
        QCOMPARE(listing.RemoteFolder(), home);
    }

    void collectionModeGathersPaths_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("collected");
        QTest::newRow("below home") << home + "/x"
                                    << QStringList{home + "/x/Photos=D", home + "/x/big.iso=F"};
        QTest::newRow("root") << "/" << QStringList{"/Photos=D", "/big.iso=F"};
        QTest::newRow("folder with a trailing slash")
            << home + "/x/" << QStringList{home + "/x/Photos=D", home + "/x/big.iso=F"};
    }
    void collectionModeGathersPaths() {
        QFETCH(QString, folder);
        QFETCH(QStringList, collected);
        FolderListing listing;
        listing.SetCollectionMode(true);
        QSignalSpy status(&listing, &FolderListing::statusText);
        listing.BeginListing(folder, home);
        listing.OnListingLine(dirLine);
        listing.OnListingLine(fileLine);
        QCOMPARE(listing.Entries().size(), 0);
        QCOMPARE(listing.CollectedNames(), collected);
        QCOMPARE(status.last().at(0).toString(), QString("Collecting 2 found"));
    }

    void modelShowsEntries() {
        FolderListing listing;
        EntryListModel model(listing);
        QSignalSpy status(&listing, &FolderListing::statusText);
        listing.SetCompanyNames({"Acme"});
        listing.BeginListing(home + "/x", home);
        listing.OnListingLine(dirLine);
        listing.OnListingLine(fileLine);
        listing.OnListingLine("drwxr-xr-x 1 demo demo 0 Jan  5 09:15 Acme");
        listing.AddParentEntryIfNeeded();
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(status.last().at(0).toString(), QString("Listing 3 items"));
        const QModelIndex file = model.index(1, 0);
        QCOMPARE(model.data(file, Qt::DisplayRole).toString(), QString("big.iso"));
        QCOMPARE(model.data(file, EntryListModel::SizeRole).toLongLong(), 5368709120LL);
        QCOMPARE(model.data(file, EntryListModel::DateTextRole).toString(),
                 FormatServerTime(0, EncodeDateTime(QDate(2004, 3, 12), QTime())));
        const QModelIndex company = model.index(2, 0);
        QCOMPARE(model.data(company, EntryListModel::DateTextRole).toString(), QString("Company"));
        QVERIFY(!model.data(company, EntryListModel::SizeRole).isValid());
        const QModelIndex parent = model.index(3, 0);
        QCOMPARE(model.data(parent, Qt::DisplayRole).toString(), QString("[Up]"));
        QVERIFY(model.data(parent, EntryListModel::IsParentRole).toBool());
        QVERIFY(model.data(parent, EntryListModel::DateTextRole).toString().isEmpty());
        listing.BeginListing(home, home);
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(FolderListingTest)
#include "test_folder_listing.moc"
