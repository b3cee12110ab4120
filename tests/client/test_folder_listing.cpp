// Entries from listing lines: pending lines, the entry record, special names, parent
// entry, collection mode and the list model.
#include "entry_list_model.h"
#include "folder_listing.h"
#include "process_services.h"
#include "tables.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {
// Feeds raw directory lines to TFolderListing and checks the entries, held text, display names,
// flags and signals that come out. A listing starts with BeginListing, which takes the folder and
// the home folder, then receives lines or pieces of lines through OnListingLine, and gets its
// parent entry last through AddParentEntryIfNeeded. Text that does not parse is held and tried
// together with what follows. EntryListModel is tested on top of such a listing, and the display
// texts come from a small string table the test writes itself.
const QString home = "/home/demo";
const QString dirLine = "drwxr-xr-x 1 demo demo 4096 Jan  5 09:15 Photos";
// Covers two cases dirLine does not: a year in place of the time, and a size of 5 GiB, which needs
// more than 32 bits.
const QString fileLine = "-rw-r--r-- 1 demo demo 5368709120 Mar 12  2004 big.iso";
} // namespace

class FolderListingTest : public QObject {
    Q_OBJECT

    testsupport::TempDir dir_;

private slots:
    void initTestCase() {
        const QString folder = QString::fromStdString(dir_.path().string()) + "/";
        QDir().mkpath(folder + "data/z2");
        QFile strings(folder + "data/z2/strings.txt");
        QVERIFY(strings.open(QIODevice::WriteOnly));
        // The blanks at the ends of the values are deliberate: the status texts expected further
        // down, such as "Collecting 2 found", depend on the spacing.
        strings.write("cdupitem=[Up]\nsharedfolder=Shared\ninbox.name=Mail\nlistingprefix=Listing\n"
                      "listingsuffix= items\nbuildinglist=Collecting \nitemsfound= "
                      "found\ncompanyfolderdisplay=Company\n");
        // Closing flushes the buffered text to disk. Without it ReloadTables could find an empty
        // or incomplete file.
        strings.close();
        // Has to come before ReloadTables, so that the strings written above are loaded and not
        // those of another folder.
        SetProgramFolderOverride(folder);
        ReloadTables();
    }

    void sizeSplitBy65535() {
        const TFileFoundData big("big.iso", false, 5368709120LL);
        // The divisor is 65535, not 65536: 81921 * 65535 + 16385 = 5368709120. Code that joins the
        // parts by shifting 16 bits would get a wrong size.
        QCOMPARE(big.SizeHigh(), 81921u);
        QCOMPARE(big.SizeLow(), 16385u);
        QCOMPARE(big.Size(), 5368709120LL);
        // The smallest size with a high part: it splits into 1 and 0, where a split by 65536 would
        // leave everything in the low part.
        QCOMPARE(TFileFoundData("x", false, 65535).Size(), 65535LL);
        QCOMPARE(TFileFoundData("x", false, 65535).SizeHigh(), 1u);
        QCOMPARE(TFileFoundData("d", true, 0).Attributes(), 16u);
        QCOMPARE(TFileFoundData("f", false, 0).Attributes(), 128u);
    }

    void longNameCutTo259() {
        TFolderListing listing;
        listing.BeginListing(home, home);
        // The name is 300 characters long. The entry has to be kept with its first 259 characters,
        // not dropped.
        listing.OnListingLine("-rw-r--r-- 1 demo demo 1 Jan  5 09:15 " + QString(300, 'n'));
        QCOMPARE(listing.Entries().size(), 1);
        QCOMPARE(listing.Entries()[0].Name(), QString(259, 'n'));
    }

    void lineSplitAtReadBoundaryIsJoined() {
        TFolderListing listing;
        listing.BeginListing(home + "/sub", home);
        // Twenty characters end inside the second "demo", so the first piece is no complete entry
        // and the pieces have to be joined without anything in between.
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

    void totalStaysPendingUntilALineParses() {
        TFolderListing listing;
        listing.BeginListing(home, home);
        // The summary line gets no special treatment: it is held like any other text that does not
        // parse, as it might be the start of a split line.
        listing.OnListingLine("total 12");
        QCOMPARE(listing.PendingLine(), QString("total 12"));
        listing.OnListingLine(fileLine); // parses on its own: the pending line goes
        QVERIFY(listing.PendingLine().isEmpty());
        QCOMPARE(listing.Entries().size(), 1);
        QCOMPARE(listing.EntryCount(), 1);
        // A pending line survives into the next listing.
        listing.OnListingLine("total 3");
        // Starting a listing clears the entries but not the held text, so callers cannot count on
        // an empty pending line afterwards.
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
        TFolderListing listing;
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
            const TFileFoundData *parent = listing.FindEntry("..");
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
        // With the special flag off, the folder's internal name is translated only in the home
        // folder. The next row has the same name elsewhere and expects it unchanged.
        QTest::newRow("shared folder at home") << home << "_XyAQ23__9ui" << false << "Shared";
        QTest::newRow("shared folder elsewhere, not special") << home + "/x"
                                                              << "_XyAQ23__9ui" << false << "_XyAQ23__9ui";
        // With the flag on, the first part of a path is translated outside the home folder too,
        // and the rest of the path stays as it is.
        QTest::newRow("shared folder in a path, special") << home + "/x"
                                                          << "_XyAQ23__9ui/a/b" << true << "Shared/a/b";
        QTest::newRow("inbox at home") << home << "Inbox" << false << "Mail";
        QTest::newRow("inbox any case") << home << "INBOX" << false << "Mail";
        QTest::newRow("inbox in a path") << home + "/x"
                                         << "Inbox/mail1.txt" << true << "Mail/mail1.txt";
        // The whole first part has to match, letter case aside. A shared beginning such as "Inbox"
        // in "Inboxes.txt" is not enough.
        QTest::newRow("a name that only starts with Inbox")
            << home << "Inboxes.txt" << false << "Inboxes.txt";
        // The root and the empty name are the edge cases of splitting off a first part, and both
        // have to come back unchanged.
        QTest::newRow("root stays") << home << "/" << true << "/";
        QTest::newRow("empty stays") << home << "" << true << "";
    }
    void displayNames() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(bool, special);
        QFETCH(QString, shown);
        TFolderListing listing;
        listing.BeginListing(folder, home);
        QCOMPARE(listing.DisplayName(name, special), shown);
    }

    void sharedAndCompanyFlags() {
        TFolderListing listing;
        listing.SetSharedNames({"Photos"});
        listing.SetCompanyNames({"Acme"});
        listing.BeginListing(home, home);
        listing.OnListingLine(dirLine);
        listing.OnListingLine("drwxr-xr-x 1 demo demo 0 Jan  5 09:15 acme");
        listing.OnListingLine("drwxr-xr-x 1 demo demo 0 Jan  5 09:15 Acme");
        // This name is missing from the list given to SetSharedNames, yet the entry has to be
        // marked as shared.
        listing.OnListingLine("drwxr-xr-x 1 demo demo 0 Jan  5 09:15 _XyAQ23__9ui");
        QVERIFY(listing.FindEntry("Photos")->shared);
        QVERIFY(!listing.FindEntry("acme")->companyFolder); // compared with letter case
        QVERIFY(listing.FindEntry("Acme")->companyFolder);
        QVERIFY(listing.FindEntry("_XyAQ23__9ui")->shared);
        // Looking up an entry respects letter case, unlike the display name of the inbox.
        QVERIFY(!listing.FindEntry("photos"));
        // The static form searches a list passed to it, and an empty list gives an empty optional.
        QVERIFY(!TFolderListing::FindEntry({}, "x"));
    }

    void collectionModeGathersNames() {
        TFolderListing listing;
        listing.SetCollectionMode(true);
        QSignalSpy status(&listing, &TFolderListing::statusText);
        listing.BeginListing(home + "/x", home);
        listing.OnListingLine(dirLine);
        listing.OnListingLine(fileLine);
        QCOMPARE(listing.Entries().size(), 0);
        QCOMPARE(listing.CollectedNames(), QStringList({"Photos=D", "big.iso=F"}));
        QCOMPARE(status.last().at(0).toString(), QString("Collecting 2 found"));
    }

    void modelShowsEntries() {
        TFolderListing listing;
        EntryListModel model(listing);
        QSignalSpy status(&listing, &TFolderListing::statusText);
        listing.SetCompanyNames({"Acme"});
        listing.BeginListing(home + "/x", home);
        listing.OnListingLine(dirLine);
        listing.OnListingLine(fileLine);
        listing.OnListingLine("drwxr-xr-x 1 demo demo 0 Jan  5 09:15 Acme");
        listing.AddParentEntryIfNeeded();
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(status.last().at(0).toString(), QString("Listing 3 items"));
        const QModelIndex file = model.index(1);
        QCOMPARE(model.data(file, Qt::DisplayRole).toString(), QString("big.iso"));
        QCOMPARE(model.data(file, EntryListModel::SizeRole).toLongLong(), 5368709120LL);
        QCOMPARE(model.data(file, EntryListModel::DateTextRole).toString(),
                 FormatServerTime(0, EncodeDateTime(QDate(2004, 3, 12), QTime())));
        const QModelIndex company = model.index(2);
        QCOMPARE(model.data(company, EntryListModel::DateTextRole).toString(), QString("Company"));
        QVERIFY(!model.data(company, EntryListModel::SizeRole).isValid());
        const QModelIndex parent = model.index(3);
        QCOMPARE(model.data(parent, Qt::DisplayRole).toString(), QString("[Up]"));
        QVERIFY(model.data(parent, EntryListModel::IsParentRole).toBool());
        QVERIFY(model.data(parent, EntryListModel::DateTextRole).toString().isEmpty());
        listing.BeginListing(home, home);
        QCOMPARE(model.rowCount(), 0);
    }
};

// EntryListModel is exercised without a view, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(FolderListingTest)
#include "test_folder_listing.moc"
