// The file list with names no sane server sends, and the list's font keys; the listing
// lines are fed in directly (no server can hold a "/" in a name).
#include "core/files/file_navigator.h"
#include "core/listing/entry_list_model.h"
#include "core/listing/size_text.h"
#include "core/session/storage_session.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "gui/filepage/file_list_view.h"
#include "gui/filepage/file_list_widget.h"
#include "gui/filepage/transfer_progress_bar.h"

#include <QDir>
#include <QHeaderView>
#include <QListView>
#include <QTest>

namespace {

// A page whose session never connects. The session comes first because the navigator and the list
// hold on to it, and the skin folder is left empty.
struct OfflinePage {
    OfflinePage() : navigator(session), list(session, navigator, QString()) { list.resize(400, 300); }
    // Replays the steps of a server listing in order: the start signal, the folder with its home,
    // one line per name, the parent entry, the finish signal. The folder lies below home, so ".."
    // is added and the list has one row more than names given.
    void List(const QStringList &names) {
        emit session.listingStarted();
        session.Listing().BeginListing("/home/x/sub", "/home/x");
        for (const QString &name : names)
            session.Listing().OnListingLine("-rw-r--r-- 1 u g 1234 Jan 5 2020 " + name);
        session.Listing().AddParentEntryIfNeeded();
        emit session.listingFinished();
    }
    StorageSession session;
    FileNavigator navigator;
    FileListWidget list;
};

} // namespace

class FileListNamesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The override has to be in place before the tables are reloaded, since they are then read
        // from the source tree. The path needs its trailing slash.
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
        ReloadTables();
    }

    // Control characters are shown as their Unicode control pictures, which sit at 0x2400 plus the
    // code: carriage return 0x0D becomes 0x240D, tab 0x09 becomes 0x2409. The line separator
    // becomes the newline symbol 0x2424, and a name of 300 characters is cut to 259.
    void hostileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("slash") << "a/b.txt"
                               << "a/b.txt";
        QTest::newRow("line break") << "two\r\nlines.txt"
                                    << QString("two") + QChar(0x240D) + QChar(0x240A) + "lines.txt";
        QTest::newRow("tab and bell") << "t\tb\a" << QString("t") + QChar(0x2409) + "b" + QChar(0x2407);
        QTest::newRow("unicode line separator")
            << QString("x") + QChar(0x2028) + "y" << QString("x") + QChar(0x2424) + "y";
        QTest::newRow("300 characters") << QString(300, 'n') << QString(259, 'n');
    }
    void hostileNames() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        OfflinePage page;
        page.List({"plain.txt", name});
        page.list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.list));
        const QStringList names = page.list.NamesInOrder();
        // The two names given and the parent entry; a name with a line break must not turn into
        // two rows.
        QCOMPARE(names.size(), 3);
        // The list keeps the raw name, cut to 259 characters, and replaces characters only for
        // display. The search therefore uses the unreplaced name; for shorter names left() changes
        // nothing.
        const int row = names.indexOf(name.left(259));
        // Row 0 is the parent entry and -1 means not found, so a valid row is above zero.
        QVERIFY(row > 0);
        const QModelIndex index = page.list.Proxy().index(row, 0);
        QCOMPARE(index.data(Qt::DisplayRole).toString(), shown);
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), shown);
        // One line high like any other row, and the list still paints.
        FileListView &view = page.list.ReportView();
        QCOMPARE(view.visualRect(index).height(), view.visualRect(page.list.Proxy().index(0, 0)).height());
        QVERIFY(!page.list.grab().isNull());
        page.list.SetThumbnailView(true);
        QVERIFY(!page.list.grab().isNull());
    }

    void parentEntryShowsItsText() {
        OfflinePage page;
        page.List({"a.txt"});
        const QModelIndex parent = page.list.Proxy().index(0, 0);
        QCOMPARE(parent.data(EntryListModel::NameRole).toString(), QString(".."));
        QCOMPARE(parent.data(Qt::DisplayRole).toString(), GetText("cdupitem"));
        QVERIFY(!parent.data(Qt::DecorationRole).value<QIcon>().isNull());
        // The parent entry has no size to show, so its cell stays empty and does not read as zero.
        QCOMPARE(page.list.Proxy().index(0, EntryListModel::SizeColumn).data().toString(), QString());
        // The columns keep their sizes across listings; the name takes the rest of the width.
        page.List({"b.txt"});
        page.list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.list));
        const QHeaderView &header = *page.list.ReportView().header();
        QCOMPARE(header.sectionSize(EntryListModel::DateColumn), page.list.ReportView().DateWidth());
        QVERIFY(header.sectionSize(EntryListModel::DateColumn) >= FileListView::kDateWidth);
        const QAbstractItemModel &rows = page.list.Proxy();
        // Only one file is listed below "..", so the last row is b.txt, whose date text has to fit
        // its column.
        const QString date = rows.index(rows.rowCount() - 1, EntryListModel::DateColumn).data().toString();
        QVERIFY(page.list.ReportView().fontMetrics().horizontalAdvance(date) <
                header.sectionSize(EntryListModel::DateColumn));
        QCOMPARE(header.sectionSize(EntryListModel::SizeColumn), page.list.ReportView().SizeWidth());
        QVERIFY(header.sectionSize(EntryListModel::SizeColumn) >= FileListView::kSizeWidth);
        // The three sections together fill the viewport exactly, so the name column has taken all
        // the remaining width.
        QCOMPARE(header.length(), page.list.ReportView().viewport()->width());
    }

    // The date and size columns take a width set by hand, across listings, until the font
    // changes; then both fit the new font, so a large size text is not cut off.
    void columnsResizeByHandAndFitTheFont() {
        OfflinePage page;
        page.List({"a.txt"});
        page.list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.list));
        FileListView &view = page.list.ReportView();
        QHeaderView &header = *view.header();
        QCOMPARE(header.sectionResizeMode(EntryListModel::SizeColumn), QHeaderView::Interactive);
        QCOMPARE(header.sectionResizeMode(EntryListModel::DateColumn), QHeaderView::Interactive);
        // A width set from code stands in for dragging the header's edge; the next listing must
        // leave it at 150.
        header.resizeSection(EntryListModel::SizeColumn, 150);
        page.List({"b.txt"});
        QCOMPARE(header.sectionSize(EntryListModel::SizeColumn), 150);

        QFont larger = view.font();
        larger.setPointSize(larger.pointSize() * 2);
        view.setFont(larger);
        // The new font discards the width of 150 set above and returns the column to the width the
        // view computes.
        QCOMPARE(header.sectionSize(EntryListModel::SizeColumn), view.SizeWidth());
        // 512.5 GiB is 550292684800 bytes, a size that gives a long text and needs the 64-bit
        // type.
        QVERIFY(view.fontMetrics().horizontalAdvance(FormatSize(qint64(512.5 * 1024 * 1024 * 1024))) <
                header.sectionSize(EntryListModel::SizeColumn));
        QVERIFY(view.fontMetrics().horizontalAdvance("28 Dec 2026 23:59:59") <
                header.sectionSize(EntryListModel::DateColumn));
    }

    // A drag over an entry paints it in the view table's colour for drop targets.
    void dropTargetTakesItsColour() {
        OfflinePage page;
        page.List({"a.txt", "b.txt"});
        const QModelIndex parent = page.list.Proxy().index(0, 0);
        QVERIFY(!parent.data(Qt::BackgroundRole).isValid());
        // The target is given by entry name, not by row; a null name further down clears it again.
        page.list.SetDropTarget("..");
        QCOMPARE(parent.data(Qt::BackgroundRole).value<QBrush>().color(),
                 ColorFromViewInt(GetViewInt("movefile.color")));
        QVERIFY(!page.list.Proxy().index(1, 0).data(Qt::BackgroundRole).isValid());
        page.list.SetDropTarget(QString());
        QVERIFY(!parent.data(Qt::BackgroundRole).isValid());
    }

    // From size 9, plus steps through 10, 11 and 12 to 13, so four of the eight presses act and
    // the rest are ignored. Minus steps to 8 and 7, so two of the eight act.
    void fontKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("size");
        QTest::newRow("plus once") << int(Qt::Key_Plus) << 1 << 10;
        QTest::newRow("plus stops after 12") << int(Qt::Key_Plus) << 8 << 13;
        QTest::newRow("minus once") << int(Qt::Key_Minus) << 1 << 8;
        QTest::newRow("minus stops at 7") << int(Qt::Key_Minus) << 8 << 7;
    }
    void fontKeys() {
        QFETCH(int, key);
        QFETCH(int, presses);
        QFETCH(int, size);
        OfflinePage page;
        QCOMPARE(page.list.FontPointSize(), GetViewInt("listview.fontsize"));
        // The expected sizes in the data rows are counted from 9, so a changed table value fails
        // here first.
        QCOMPARE(GetViewInt("listview.fontsize"), 9);
        for (int press = 0; press < presses; ++press)
            QTest::keyClick(&page.list.ReportView(), Qt::Key(key));
        QCOMPARE(page.list.FontPointSize(), size);
        QCOMPARE(page.list.ReportView().font().pointSize(), size);
        // Both views must follow the keys, although only the report view received them.
        QCOMPARE(page.list.ThumbnailListView().font().pointSize(), size);
    }

    void ownIcons_data() {
        QTest::addColumn<QString>("iconName");
        QTest::addColumn<QString>("file");
        QTest::newRow("parent") << EntryListModel::kParentIcon << "icon_parent.png";
        QTest::newRow("folder") << EntryListModel::kFolderIcon << "icon_folder.png";
        QTest::newRow("shared folder") << EntryListModel::kSharedFolderIcon << "icon_shared.png";
        QTest::newRow("company folder") << EntryListModel::kCompanyFolderIcon << "icon_company.png";
        QTest::newRow("mp3") << EntryListModel::kMp3Icon << "icon_mp3.png";
    }
    void ownIcons() {
        QFETCH(QString, iconName);
        QFETCH(QString, file);
        const QString skin = qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/data/z2/skin";
        FileListIcons icons(skin);
        QCOMPARE(icons.SkinFileFor(iconName), skin + "/" + file);
        // Drawn at both list sizes; the icon theme stands in while a picture is missing.
        const QList<QSize> sizes = icons.Icon(iconName).availableSizes();
        QVERIFY(sizes.contains(QSize(16, 16)));
        QVERIFY(sizes.contains(QSize(32, 32)));
        // A skin folder that does not exist forces the fallback, which must still give an icon.
        FileListIcons withoutPictures(QDir::tempPath() + "/no-such-skin");
        QVERIFY(!withoutPictures.Icon(iconName).isNull());
        // The sizes differ from those of the skin's icon, which shows that the first icon came
        // from the skin picture and not from the theme.
        QVERIFY(withoutPictures.Icon(iconName).availableSizes() != sizes);
    }

    void fileTypesGetThemeIcons() {
        // The braces matter: with round brackets this line would declare a function and not an
        // object.
        FileListIcons icons(QString{});
        // A type name without a picture of its own gives an empty path; its icon comes from
        // elsewhere, and even an unknown type gets one.
        QCOMPARE(icons.SkinFileFor("text-plain"), QString());
        for (const char *name : {"text-plain", "image-jpeg", "application-pdf", "no-such-type-at-all"})
            QVERIFY2(!icons.Icon(QString::fromLatin1(name)).isNull(), name);
    }

    // The extension is compared case-sensitively, so "a.JPG" and "a.Png" are refused, and a bare
    // "jpg" without a dot has no extension to match.
    void thumbnailPictureNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("picture");
        QTest::newRow("jpg") << "a.jpg" << true;
        QTest::newRow("jpeg") << "a.jpeg" << true;
        QTest::newRow("gif png bmp") << "a.bmp" << true;
        QTest::newRow("capitals are not asked") << "a.JPG" << false;
        QTest::newRow("mixed case") << "a.Png" << false;
        QTest::newRow("no dot") << "jpg" << false;
        QTest::newRow("text") << "a.txt" << false;
    }
    void thumbnailPictureNames() {
        QFETCH(QString, name);
        QFETCH(bool, picture);
        QCOMPARE(IsThumbnailPictureName(name), picture);
    }
};

// As the class with its Q_OBJECT macro lives in this .cpp file, its moc output is included below
// it.
QTEST_MAIN(FileListNamesTest)
#include "test_file_list_names.moc"
