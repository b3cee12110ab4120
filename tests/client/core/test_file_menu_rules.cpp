// What the file list's menu offers for a selection.
#include "core/files/file_menu_rules.h"

#include <QTest>

namespace {

MenuEntry File(const QString &name) {
    MenuEntry entry;
    entry.name = name;
    return entry;
}

MenuEntry Folder(const QString &name) {
    MenuEntry entry = File(name);
    entry.folder = true;
    return entry;
}

// The usable items in menu order, by letter: O(pen) D(ownload) P(lay) Q(ueue) L(ink by mail)
// S(haring) U(pload) R(efresh) N(ew folder) F (company folder) T (cut) C(opy) V (paste) A(ll)
// X (delete) M (rename) E (sign out). Company folder and sign-out are never shown: they
// count when their keys work.
QString Usable(const FileMenuState &state) {
    QString letters;
    const std::pair<char, bool> items[] = {
        {'O', state.open.Usable()},         {'D', state.download.Usable()},  {'P', state.stream.Usable()},
        {'Q', state.enqueue.Usable()},      {'L', state.mailTo.Usable()},    {'S', state.sharing.Usable()},
        {'U', state.upload.Usable()},       {'R', state.refresh.Usable()},   {'N', state.newFolder.Usable()},
        {'F', state.companyFolder.enabled}, {'T', state.cut.Usable()},       {'C', state.copy.Usable()},
        {'V', state.paste.Usable()},        {'A', state.selectAll.Usable()}, {'X', state.del.Usable()},
        {'M', state.rename.Usable()},       {'E', state.disconnect.enabled}};
    for (const auto &[letter, usable] : items)
        if (usable)
            letters += QLatin1Char(letter);
    return letters;
}

QString DefaultItem(const FileMenuState &state) {
    if (state.streamIsDefault && state.stream.Usable())
        return QStringLiteral("stream");
    return state.openIsDefault ? QStringLiteral("open") : QString();
}

// How the window stands when the menu opens; every row starts from an ordinary one.
struct Situation {
    bool writable = true;
    bool streamOnly = false;
    bool buddy = false;
    bool pasteOffered = false;
    bool playerShown = false;
};

} // namespace

Q_DECLARE_METATYPE(MenuEntry)
Q_DECLARE_METATYPE(Situation)

class FileMenuRulesTest : public QObject {
    Q_OBJECT

private slots:
    void usableItems_data() {
        QTest::addColumn<QList<MenuEntry>>("selection");
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<QString>("usable");
        QTest::addColumn<QString>("defaultItem");

        MenuEntry parent = Folder("..");
        parent.parent = true;
        MenuEntry company = Folder("Team");
        company.company = company.sharedOrCompany = true;
        MenuEntry inbox = Folder("Inbox");
        inbox.inboxAtHome = true;
        MenuEntry shared = Folder("_XyAQ23__9ui");
        shared.accountSharedFolder = shared.shared = shared.sharedOrCompany = true;
        const Situation usual;
        Situation readOnly; // the folder's permission reply was 201
        readOnly.writable = false;
        Situation streamOnly;
        streamOnly.streamOnly = true;
        Situation buddy;
        buddy.buddy = true;
        Situation pasteOffered;
        pasteOffered.pasteOffered = true;
        Situation player;
        player.playerShown = true;

        const auto row = [](const char *name, QList<MenuEntry> selection, Situation situation,
                            const char *usable, const char *defaultItem) {
            QTest::newRow(name) << selection << situation << QString::fromLatin1(usable)
                                << QString::fromLatin1(defaultItem);
        };
        row("nothing selected", {}, usual, "URNFAE", "");
        row("parent entry alone: only the company folder key", {parent}, usual, "F", "open");
        row("one file", {File("a.txt")}, usual, "ODLURNFTCAXME", "open");
        row("one folder", {Folder("Docs")}, usual, "ODPSURNFTCAXME", "open");
        row("two files", {File("a"), File("b")}, usual, "DLUFTCAXE", "");
        row("one mp3 file", {File("Song.MP3")}, usual, "ODPLURNFTCAXME", "stream");
        row("a folder, then an mp3 file", {Folder("Docs"), File("b.mp3")}, usual, "DPUFTCAXE", "stream");
        row("an mp3 file, then a folder", {File("b.mp3"), Folder("Docs")}, usual, "DPLUFTCAXE", "");
        row("player shown: a playable entry can be queued", {File("a.mp3")}, player, "ODPQLURNFTCAXME",
            "stream");
        row("player shown, nothing playable", {File("a.txt")}, player, "ODLURNFTCAXME", "open");
        row("read-only folder", {File("a"), Folder("B")}, readOnly, "DPLFCAE", "");
        row("read-only folder, one file", {File("a")}, readOnly, "ODLRFCAE", "open");
        row("stream-only folder", {File("a.mp3")}, streamOnly, "PLURNFTAXME", "stream");
        row("company folder", {company}, usual, "ODPURNFCAE", "open");
        row("mailbox at home", {inbox}, usual, "ODSURNFCAE", "open");
        row("account's shared folder", {shared}, usual, "ODPSURNFCAE", "open");
        row("buddy session, a folder", {Folder("Docs")}, buddy, "ODPURNFTCAXME", "open");
        row("buddy session, a file", {File("a.txt")}, buddy, "ODURNFTCAXME", "open");
        row("clipboard holds something to paste", {}, pasteOffered, "URNFVAE", "");
        row("parent entry alone with something to paste", {parent}, pasteOffered, "F", "open");
    }

    void usableItems() {
        QFETCH(QList<MenuEntry>, selection);
        QFETCH(Situation, situation);
        QFETCH(QString, usable);
        QFETCH(QString, defaultItem);
        MenuInputs inputs;
        inputs.connected = true;
        inputs.selection = selection;
        inputs.writable = situation.writable;
        inputs.streamOnly = situation.streamOnly;
        inputs.buddy = situation.buddy;
        inputs.pasteOffered = situation.pasteOffered;
        inputs.playerShown = situation.playerShown;
        const FileMenuState state = ComputeFileMenuState(inputs);
        QCOMPARE(Usable(state), usable);
        QCOMPARE(DefaultItem(state), defaultItem);
    }

    void sharingCaptions_data() {
        QTest::addColumn<MenuEntry>("entry");
        QTest::addColumn<QString>("key");
        MenuEntry own = Folder("_XyAQ23__9ui");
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

    // Without a connection nothing but the menu itself is there, whatever the clipboard holds.
    void disconnected() {
        MenuInputs inputs;
        inputs.selection = {File("a.txt")};
        inputs.pasteOffered = true;
        QCOMPARE(Usable(ComputeFileMenuState(inputs)), QString());
    }
};

QTEST_GUILESS_MAIN(FileMenuRulesTest)
#include "test_file_menu_rules.moc"
