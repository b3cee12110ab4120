// What the file list's menu offers for a selection.
#include "core/files/file_menu_rules.h"

#include <QTest>

namespace {

// Checks which menu items ComputeFileMenuState offers, by feeding it hand-built selections and
// window conditions and flattening the result into a string of letters plus the name of the
// default item. File and Folder build the entries, a Situation carries the conditions a row
// varies, and Usable and DefaultItem turn the returned state into text for comparison. No window,
// session or server takes part: usableItems copies the row into MenuInputs field by field. Two
// smaller tests cover the caption key of the sharing item and the state without a connection.
MenuEntry File(const QString &name) {
    MenuEntry entry;
    entry.name = name;
    return entry;
}

// Builds on File, so apart from the folder flag an entry keeps the MenuEntry defaults, and rows
// set further flags on the result.
MenuEntry Folder(const QString &name) {
    MenuEntry entry = File(name);
    entry.folder = true;
    return entry;
}

// The usable items, by the letters O(pen) D(ownload) S(haring) U(pload) N(ew folder)
// R(efresh) A(ll) X (delete) M (rename).
QString Usable(const FileMenuState &state) {
    QString letters;
    const std::pair<char, MenuItemState> items[] = {
        {'O', state.open},      {'D', state.download},  {'S', state.sharing},
        {'U', state.upload},    {'N', state.newFolder}, {'R', state.refresh},
        {'A', state.selectAll}, {'X', state.del},       {'M', state.rename}};
    for (const auto &[letter, item] : items)
        if (item.enabled && (item.visible || letter == 'U')) // upload is a key only
            letters += QLatin1Char(letter);
    return letters;
}

} // namespace

Q_DECLARE_METATYPE(MenuEntry)

class FileMenuRulesTest : public QObject {
    Q_OBJECT

private slots:
    void usableItems_data() {
        QTest::addColumn<QList<MenuEntry>>("selection");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("streamOnly");
        QTest::addColumn<bool>("buddy");
        QTest::addColumn<QString>("usable");

        MenuEntry parent = File("..");
        parent.parent = true;
        MenuEntry company = Folder("Team");
        company.company = company.sharedOrCompany = true;
        MenuEntry inbox = Folder("Inbox");
        inbox.inboxAtHome = true;
        MenuEntry shared = Folder("_XyAQ23__9ui");
        shared.accountSharedFolder = shared.shared = shared.sharedOrCompany = true;

        QTest::newRow("nothing selected") << QList<MenuEntry>{} << true << false << false << "UNRA";
        QTest::newRow("parent entry alone") << QList<MenuEntry>{parent} << true << false << false << "";
        QTest::newRow("one file") << QList<MenuEntry>{File("a.txt")} << true << false << false << "ODUNRAXM";
        QTest::newRow("one folder") << QList<MenuEntry>{Folder("Docs")} << true << false << false
                                    << "ODSUNRAXM";
        QTest::newRow("two files") << QList<MenuEntry>{File("a"), File("b")} << true << false << false
                                   << "DUAX";
        QTest::newRow("read-only folder") << QList<MenuEntry>{File("a")} << false << false << false << "ODRA";
        QTest::newRow("stream-only folder")
            << QList<MenuEntry>{File("a")} << true << true << false << "UNRAXM";
        QTest::newRow("company folder") << QList<MenuEntry>{company} << true << false << false << "ODUNRA";
        QTest::newRow("mailbox at home") << QList<MenuEntry>{inbox} << true << false << false << "ODSUNRA";
        QTest::newRow("account's shared folder")
            << QList<MenuEntry>{shared} << true << false << false << "ODSUNRA";
        QTest::newRow("buddy session")
            << QList<MenuEntry>{Folder("Docs")} << true << false << true << "ODUNRAXM";
    }

    void usableItems() {
        QFETCH(QList<MenuEntry>, selection);
        QFETCH(bool, writable);
        QFETCH(bool, streamOnly);
        QFETCH(bool, buddy);
        QFETCH(QString, usable);
        MenuInputs inputs;
        inputs.connected = true;
        inputs.selection = selection;
        inputs.writable = writable;
        inputs.streamOnly = streamOnly;
        inputs.buddy = buddy;
        QCOMPARE(Usable(ComputeFileMenuState(inputs)), usable);
    }

    void sharingCaptions_data() {
        QTest::addColumn<MenuEntry>("entry");
        QTest::addColumn<QString>("key");
        MenuEntry own = Folder("_XyAQ23__9ui");
        // This entry is marked shared as well, so the row also proves that the account's own
        // folder takes precedence over the caption for changing a share.
        own.accountSharedFolder = own.shared = own.sharedOrCompany = true;
        MenuEntry shared = Folder("Holiday");
        shared.shared = shared.sharedOrCompany = true;
        QTest::newRow("the account's shared folder") << own << "files.popup.sharedfolderpassword";
        QTest::newRow("a shared folder") << shared << "files.popup.folder.changeShare";
        QTest::newRow("an ordinary folder") << Folder("Docs") << "files.popup.folder.share";
    }

    void sharingCaptions() {
        QFETCH(MenuEntry, entry);
        QFETCH(QString, key);
        MenuInputs inputs;
        inputs.connected = true;
        inputs.selection = {entry};
        QCOMPARE(ComputeFileMenuState(inputs).sharingCaptionKey, key);
    }

    // Without a connection nothing but the menu itself is there.
    void disconnected() {
        MenuInputs inputs;
        inputs.selection = {File("a.txt")};
        QCOMPARE(Usable(ComputeFileMenuState(inputs)), QString());
    }
};

// The rules work on plain data, so a QCoreApplication without any GUI is enough.
QTEST_GUILESS_MAIN(FileMenuRulesTest)
#include "test_file_menu_rules.moc"
