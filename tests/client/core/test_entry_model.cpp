// The file list's model and order: columns, size texts, icon names, cut marks, thumbnails,
// resets around saved listings, and the sort proxy.
#include "core/listing/entry_list_model.h"
#include "core/listing/entry_sort_proxy.h"
#include "core/listing/folder_listing.h"
#include "core/listing/size_text.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "strings_table_folder.h"
#include "test_support.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

namespace {
// Passed to BeginListing as the home folder. The listings under test sit below it, in
// "/home/demo/x" or "/home/demo/x/beta", so a parent entry makes sense there and
// AddParentEntryIfNeeded has a ".." to add.
const QString home = "/home/demo";

// Folders and files whose date texts and sizes sort differently from their values.
const QStringList mixedFolder{
    "-rw-r--r-- 1 demo demo 10 Mar 12  2004 zeta.txt",  "drwxr-xr-x 1 demo demo 4096 Mar 12  2004 beta",
    "-rw-r--r-- 1 demo demo 300 Jan  5  2010 Beta.txt", "drwxr-xr-x 1 demo demo 4096 Jan  5  2010 Alpha",
    "-rw-r--r-- 1 demo demo 20 Dec 24  2001 alpha.txt", "drwxr-xr-x 1 demo demo 0 Jan  5  2020 Acme",
    "-rw-r--r-- 1 demo demo 10 Jan  5  2010 gamma.txt",
};

// A listing, the model that reads it and Qt's model tester, built in that order because each takes
// the one before it. Members are destroyed in reverse, so the model never outlives its listing.
// Keep the order of the declarations. The tester is attached before the constructor body feeds the
// lines, so it also watches the rows arrive and reports a broken model rule as a test failure.
struct Listed {
    FolderListing listing;
    EntryListModel model{listing};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};

    // Goes through the steps of a real listing: the special folder names first, so "Acme" and
    // "Shared" are known when their lines arrive, then the start of the listing, one call per
    // line, and the parent entry last.
    explicit Listed(const QStringList &lines, const QString &folder = home + "/x") {
        listing.SetCompanyNames({"Acme"});
        listing.SetSharedNames({"Shared"});
        listing.BeginListing(folder, home);
        for (const QString &line : lines)
            listing.OnListingLine(line);
        listing.AddParentEntryIfNeeded();
    }
    // Compares NameRole and not the shown text, because the two differ for the parent entry: its
    // name is ".." while its name column reads "[Up]". The result is -1 when no row has the name.
    int Row(const QString &name) const {
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.data(model.index(row, 0), EntryListModel::NameRole).toString() == name)
                return row;
        return -1;
    }
    // Looks the row up anew on each call, so a test can go on asking by name after the model was
    // reset or its rows came in another order.
    QVariant At(const QString &name, int column, int role = Qt::DisplayRole) const {
        return model.data(model.index(Row(name), column), role);
    }
};
} // namespace

// The string table is a member, so its texts are in place for each test function. The blanks after
// the equals signs belong to the values: "bytes= bytes" is what makes 300 come out as "300 bytes".
class EntryModelTest : public QObject {
    Q_OBJECT

    StringsTableFolder tables_{
        "cdupitem=[Up]\ncompanyfolderdisplay=Company\nfilenamecol=Name\nfiledatecol=Modified\n"
        "filesizecol=Size\nbytes= bytes\nkb= KB\nmb= MB\ngb= GB\nlistingprefix=Listing\n"
        "listingsuffix= items\n"};

private slots:
    // Qt Test calls this after each test function and each data row. sizeTexts changes the
    // process-wide default locale, and without the reset its German decimal comma would carry over
    // into the size texts checked by later tests.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void sizeTexts_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        const QLocale c = QLocale::c();
        QTest::newRow("zero") << 0LL << c << "0 bytes";
        QTest::newRow("below a kibibyte") << 1023LL << c << "1023 bytes";
        QTest::newRow("a kibibyte") << 1024LL << c << "1.00 KB";
        // The unit is chosen from the exact size and the rounding comes afterwards. 1048575 / 1024
        // is 1023.999, which rounds to 1024.00 but stays in KB; one byte more makes it 1.00 MB.
        QTest::newRow("just below a mebibyte") << 1048575LL << c << "1024.00 KB";
        QTest::newRow("a mebibyte") << 1048576LL << c << "1.00 MB";
        QTest::newRow("a gibibyte") << 1073741824LL << c << "1.00 GB";
        // GB is the largest unit, so the number in front of it just grows: 2^50 / 2^30 = 2^20 =
        // 1048576.
        QTest::newRow("a pebibyte stays in GB") << (1LL << 50) << c << "1048576.00 GB";
        // The added 2^29 is half of 2^30, which gives the ",50" and makes the decimal sign
        // visible. German grouping would write 1.048.576,50, so the expected text also shows that
        // group separators are left out.
        QTest::newRow("decimal comma, no grouping")
            << (1LL << 50) + (1LL << 29) << QLocale(QLocale::German) << "1048576,50 GB";
    }
    void sizeTexts() {
        QFETCH(qint64, size);
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        // FormatSize is given no locale here; the default locale is the way to reach it.
        QLocale::setDefault(locale);
        QCOMPARE(FormatSize(size), text);
    }

    void columnsAndHeaders() {
        const Listed listed(mixedFolder);
        const EntryListModel &model = listed.model;
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(EntryListModel::NameColumn, Qt::Horizontal).toString(), QString("Name"));
        QCOMPARE(model.headerData(EntryListModel::DateColumn, Qt::Horizontal).toString(),
                 QString("Modified"));
        QCOMPARE(model.headerData(EntryListModel::SizeColumn, Qt::Horizontal).toString(), QString("Size"));

        QCOMPARE(listed.At("Beta.txt", EntryListModel::NameColumn).toString(), QString("Beta.txt"));
        // The expected text comes from the same formatter the program uses, so the check covers
        // the parsed value, 5 January 2010 with no time of day, and does not depend on how dates
        // are written.
        QCOMPARE(listed.At("Beta.txt", EntryListModel::DateColumn).toString(),
                 FormatServerTime(0, EncodeDateTime(QDate(2010, 1, 5), QTime())));
        QCOMPARE(listed.At("Beta.txt", EntryListModel::SizeColumn).toString(), QString("300 bytes"));
        QCOMPARE(listed.At("beta", EntryListModel::SizeColumn).toString(), QString("4.00 KB"));
        // The line for "Acme" carries a date in 2020 and a size of 0. Neither is shown: the
        // company text takes the place of the date, and the size stays empty instead of reading "0
        // bytes".
        QCOMPARE(listed.At("Acme", EntryListModel::DateColumn).toString(), QString("Company"));
        QVERIFY(listed.At("Acme", EntryListModel::SizeColumn).toString().isEmpty());
        QCOMPARE(listed.At("..", EntryListModel::NameColumn).toString(), QString("[Up]"));
        QVERIFY(listed.At("..", EntryListModel::DateColumn).toString().isEmpty());
        QVERIFY(listed.At("..", EntryListModel::SizeColumn).toString().isEmpty());
    }

    // The kind of entry decides before the extension does, which is why a folder called
    // "songs.mp3" keeps the folder icon. For files other than music the expected name is the MIME
    // type with its slash turned into a dash: image/jpeg becomes "image-jpeg". Upper and lower
    // case in the extension make no difference.
    void iconNames_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("icon");
        const QString folder = "drwxr-xr-x 1 demo demo 0 Jan  5 09:15 ";
        const QString file = "-rw-r--r-- 1 demo demo 1 Jan  5 09:15 ";
        QTest::newRow("parent") << folder + ".." << EntryListModel::kParentIcon;
        QTest::newRow("company folder") << folder + "Acme" << EntryListModel::kCompanyFolderIcon;
        QTest::newRow("shared folder") << folder + "Shared" << EntryListModel::kSharedFolderIcon;
        QTest::newRow("folder") << folder + "Photos" << EntryListModel::kFolderIcon;
        QTest::newRow("folder named like music") << folder + "songs.mp3" << EntryListModel::kFolderIcon;
        QTest::newRow("music in capitals") << file + "song.MP3" << EntryListModel::kMp3Icon;
        QTest::newRow("text") << file + "notes.txt"
                              << "text-plain";
        QTest::newRow("picture") << file + "holiday.JPG"
                                 << "image-jpeg";
        QTest::newRow("unknown type") << file + "no-extension"
                                      << "application-octet-stream";
    }
    void iconNames() {
        QFETCH(QString, line);
        QFETCH(QString, icon);
        const Listed listed({line});
        // Row 0 is the entry from the single line, since the constructor asks for the parent entry
        // after feeding that line.
        QCOMPARE(listed.model.data(listed.model.index(0, 0), EntryListModel::IconNameRole).toString(), icon);
    }

    void cutMarksAndThumbnails() {
        Listed listed(mixedFolder);
        EntryListModel &model = listed.model;
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        model.SetCutNames({"zeta.txt", "beta"});
        // One signal covers the whole set of cut names, although two rows change. The third signal
        // argument lists the changed roles, so a view can see that texts and icons stayed the
        // same.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(2).value<QList<int>>(), QList<int>{EntryListModel::IsCutRole});
        QVERIFY(listed.At("zeta.txt", 0, EntryListModel::IsCutRole).toBool());
        QVERIFY(listed.At("beta", 0, EntryListModel::IsCutRole).toBool());
        QVERIFY(!listed.At("Beta.txt", 0, EntryListModel::IsCutRole).toBool());

        model.SetThumbnail("gamma.txt", "/cache/gamma.jpg");
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().at(0).toModelIndex().row(), listed.Row("gamma.txt"));
        QCOMPARE(listed.At("gamma.txt", 0, EntryListModel::ThumbnailPathRole).toString(),
                 QString("/cache/gamma.jpg"));
        QVERIFY(listed.At("zeta.txt", 0, EntryListModel::ThumbnailPathRole).toString().isEmpty());

        // A new listing forgets the pictures; the cut marks belong to the clipboard and stay.
        listed.listing.BeginListing(home + "/x", home);
        for (const QString &line : mixedFolder)
            listed.listing.OnListingLine(line);
        QVERIFY(listed.At("gamma.txt", 0, EntryListModel::ThumbnailPathRole).toString().isEmpty());
        QVERIFY(listed.At("zeta.txt", 0, EntryListModel::IsCutRole).toBool());
    }

    // Three calls reset the model here: BeginListing, RestoreListing and EmptyList, hence the
    // count of 3 for both signals. The single line fed in between must arrive as a row insertion,
    // or the count would be 4.
    void restoreAndEmptyResetTheModel() {
        Listed listed(mixedFolder);
        QSignalSpy aboutToReset(&listed.model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy reset(&listed.model, &QAbstractItemModel::modelReset);
        // Taken before BeginListing clears the listing. The row count saved next to it is 8: the
        // seven lines of mixedFolder and the parent entry.
        const ListingSnapshot saved = listed.listing.SaveListing();
        const int rows = listed.model.rowCount();

        listed.listing.BeginListing(home + "/x/beta", home);
        listed.listing.OnListingLine(mixedFolder.first());
        QCOMPARE(listed.model.rowCount(), 1);
        listed.listing.RestoreListing(saved);
        QCOMPARE(listed.model.rowCount(), rows);
        listed.listing.EmptyList();
        QCOMPARE(listed.model.rowCount(), 0);
        QCOMPARE(aboutToReset.count(), 3);
        QCOMPARE(reset.count(), 3);
    }

    // In both directions ".." leads and folders come before files; the direction turns the order
    // inside those groups. Names compare without regard to case, so "Beta.txt" falls between
    // "alpha.txt" and "gamma.txt".
    void sortOrder_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QStringList>("names");
        const auto up = Qt::AscendingOrder;
        const auto down = Qt::DescendingOrder;
        QTest::newRow("name ascending")
            << int(EntryListModel::NameColumn) << up
            << QStringList{"..", "Acme", "Alpha", "beta", "alpha.txt", "Beta.txt", "gamma.txt", "zeta.txt"};
        QTest::newRow("name descending")
            << int(EntryListModel::NameColumn) << down
            << QStringList{"..", "beta", "Alpha", "Acme", "zeta.txt", "gamma.txt", "Beta.txt", "alpha.txt"};
        // "Acme" is dated 2020 but comes before "beta" of 2004, so a company folder is not placed
        // by its listed date. "Beta.txt" and "gamma.txt" share 5 January 2010 and fall back to the
        // name.
        QTest::newRow("date ascending")
            << int(EntryListModel::DateColumn) << up
            << QStringList{"..", "Acme", "beta", "Alpha", "alpha.txt", "zeta.txt", "Beta.txt", "gamma.txt"};
        QTest::newRow("date descending")
            << int(EntryListModel::DateColumn) << down
            << QStringList{"..", "Alpha", "beta", "Acme", "gamma.txt", "Beta.txt", "zeta.txt", "alpha.txt"};
        QTest::newRow("size ascending")
            << int(EntryListModel::SizeColumn) << up
            << QStringList{"..", "Acme", "Alpha", "beta", "gamma.txt", "zeta.txt", "alpha.txt", "Beta.txt"};
        // Equal sizes are reversed too: "gamma.txt" and "zeta.txt" both have 10 bytes and swap
        // places against the ascending case, as do "beta" and "Alpha" with 4096 each.
        QTest::newRow("size descending")
            << int(EntryListModel::SizeColumn) << down
            << QStringList{"..", "beta", "Alpha", "Acme", "Beta.txt", "alpha.txt", "zeta.txt", "gamma.txt"};
    }
    void sortOrder() {
        QFETCH(int, column);
        QFETCH(Qt::SortOrder, order);
        QFETCH(QStringList, names);
        Listed listed(mixedFolder);
        EntrySortProxy proxy;
        proxy.setSourceModel(&listed.model);
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.sort(column, order);
        QStringList sorted;
        for (int row = 0; row < proxy.rowCount(); ++row)
            sorted << proxy.index(row, column).data(EntryListModel::NameRole).toString();
        QCOMPARE(sorted, names);
    }

    // The proxy sorts by itself when it is given a filled model and when the model is reset
    // under it (a listing restored), from the rows' facts read at that moment.
    void orderAfterAttachAndReset() {
        Listed listed(mixedFolder);
        EntrySortProxy proxy;
        // Sorting is asked for while the proxy has no source yet. It has to remember column and
        // direction and apply them when the filled model is attached.
        proxy.sort(EntryListModel::DateColumn, Qt::DescendingOrder);
        proxy.setSourceModel(&listed.model);
        const QStringList expected{"..",        "Alpha",    "beta",     "Acme",
                                   "gamma.txt", "Beta.txt", "zeta.txt", "alpha.txt"};
        const auto names = [&proxy] {
            QStringList sorted;
            for (int row = 0; row < proxy.rowCount(); ++row)
                sorted << proxy.index(row, 0).data(EntryListModel::NameRole).toString();
            return sorted;
        };
        QCOMPARE(names(), expected);

        // The same entries in the opposite row order: the proxy must not sort by the old rows.
        QStringList reversedLines = mixedFolder;
        std::reverse(reversedLines.begin(), reversedLines.end());
        const Listed reversed(reversedLines);
        listed.listing.BeginListing(home + "/x/beta", home);
        // Starting a new listing must empty the proxy as well, so no row of the old order is left
        // when the restored entries come in.
        QCOMPARE(proxy.rowCount(), 0);
        listed.listing.RestoreListing(reversed.listing.SaveListing());
        QVERIFY(listed.Row("alpha.txt") < listed.Row("zeta.txt")); // zeta.txt came first before
        QCOMPARE(names(), expected);
    }

    void headerClicksAndArrivingEntries() {
        Listed listed({});
        EntrySortProxy proxy;
        proxy.setSourceModel(&listed.model);
        QCOMPARE(proxy.sortColumn(), int(EntryListModel::NameColumn));
        QCOMPARE(proxy.sortOrder(), Qt::AscendingOrder);
        proxy.SortByColumn(EntryListModel::DateColumn); // another column keeps the direction
        QCOMPARE(proxy.sortOrder(), Qt::AscendingOrder);
        proxy.SortByColumn(EntryListModel::DateColumn); // the same column reverses it
        QCOMPARE(proxy.sortOrder(), Qt::DescendingOrder);

        // Entries that arrive later take their place; the parent entry still leads.
        for (const QString &line : mixedFolder)
            listed.listing.OnListingLine(line);
        // The constructor of Listed has already asked for the parent entry once. Finding "Alpha"
        // at index 1, and not a second "..", shows that asking again adds no duplicate. "Alpha" is
        // next because date descending is in force and it is newer than "beta".
        listed.listing.AddParentEntryIfNeeded();
        QCOMPARE(proxy.index(0, 0).data(EntryListModel::NameRole).toString(), QString(".."));
        QCOMPARE(proxy.index(1, 0).data(EntryListModel::NameRole).toString(), QString("Alpha"));
    }
};

QTEST_GUILESS_MAIN(EntryModelTest)
#include "test_entry_model.moc"
