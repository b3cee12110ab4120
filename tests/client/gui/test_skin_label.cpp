// The shortening label: never wider than its width unless only "..." is left, the longest
// prefix that fits, the full caption kept.
#include "gui/skin/short_label.h"

#include <QTest>

// Expected texts are worked out from the label's own font metrics instead of being fixed strings,
// so the checks hold with whatever font the machine has.
class SkinLabelTest : public QObject {
    Q_OBJECT

private slots:
    void shortenedToWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("caption");
        const QString longName = "A rather long folder name that cannot fit in fifty pixels";
        QTest::newRow("50 px, long caption") << 50 << longName;
        QTest::newRow("120 px, long caption") << 120 << longName;
        QTest::newRow("fits unchanged") << 400 << QString("Short");
        QTest::newRow("empty caption") << 50 << QString();
        // Not even one character and the dots fit here, so a bare "..." is accepted although it
        // may be wider than the label.
        QTest::newRow("too narrow for any prefix") << 4 << longName;
        QTest::newRow("zero width") << 0 << QString("Anything");
        // Each of these characters takes two UTF-16 units, so a cut by units could split one in
        // half.
        QTest::newRow("characters beyond 16 bits") << 40
                                                   << QString::fromUtf8("\xF0\x9F\x93\x81\xF0\x9F\x93\x82"
                                                                        "\xF0\x9F\x93\x83\xF0\x9F\x93\x84"
                                                                        "\xF0\x9F\x93\x85\xF0\x9F\x93\x86");
        // Blanks before the cut belong to the prefix: showing "ab..." where "ab ..." still fits
        // would fail the check for the longest prefix.
        QTest::newRow("blanks at the cut") << 60 << QString("ab      cd      ef      gh      ij");
    }
    void shortenedToWidth() {
        QFETCH(int, width);
        QFETCH(QString, caption);
        TZpLabel label;
        label.SetShortenCaption(true);
        label.resize(width, 20);
        label.SetCaption(caption);

        const QFontMetrics metrics(label.font());
        const QString shown = label.text();
        // Shortening changes only the shown text, not the caption.
        QCOMPARE(label.Caption(), caption);
        if (metrics.horizontalAdvance(caption) <= width) {
            QCOMPARE(shown, caption);
            return;
        }
        QVERIFY2(shown.endsWith("..."), qPrintable(shown));
        const QString prefix = shown.chopped(3);
        QVERIFY(caption.startsWith(prefix));
        QVERIFY2(shown == "..." || metrics.horizontalAdvance(shown) <= width, qPrintable(shown));
        QVERIFY(!prefix.isEmpty() || shown == "...");
        // A high surrogate at the end would be the first half of a split character.
        QVERIFY(prefix.isEmpty() || !prefix.back().isHighSurrogate());
        // The longest prefix: one more character would not fit.
        int next = prefix.size() + 1;
        // The index is in range: the caption is wider than the label, so it isn't empty, and the
        // whole of it plus dots would have failed the width check. A pair counts as one character,
        // so both units are added.
        if (caption.at(prefix.size()).isHighSurrogate())
            ++next;
        QVERIFY(metrics.horizontalAdvance(caption.left(next) + "...") > width);
    }

    // Paths keep their end: "..." and the longest end that fits.
    void shortenedKeepingTheEnd_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("caption");
        QTest::newRow("long path") << 120 << QString("Projects/2026/Customers/Receipts");
        QTest::newRow("fits unchanged") << 400 << QString("Projects/2026");
        QTest::newRow("too narrow for any end") << 4 << QString("Projects");
        QTest::newRow("characters beyond 16 bits") << 40
                                                   << QString::fromUtf8("\xF0\x9F\x93\x81\xF0\x9F\x93\x82"
                                                                        "\xF0\x9F\x93\x83\xF0\x9F\x93\x84");
    }
    void shortenedKeepingTheEnd() {
        QFETCH(int, width);
        QFETCH(QString, caption);
        TZpLabel label;
        label.SetShortenCaption(true);
        // Set before the caption, so the first shortening already cuts from the front.
        label.SetKeepEnd(true);
        label.resize(width, 20);
        label.SetCaption(caption);
        const QFontMetrics metrics(label.font());
        const QString shown = label.text();
        if (metrics.horizontalAdvance(caption) <= width) {
            QCOMPARE(shown, caption);
            return;
        }
        QVERIFY2(shown.startsWith("..."), qPrintable(shown));
        const QString end = shown.mid(3);
        QVERIFY(caption.endsWith(end));
        QVERIFY2(shown == "..." || metrics.horizontalAdvance(shown) <= width, qPrintable(shown));
        // A low surrogate at the front would be the second half of a split character.
        QVERIFY(end.isEmpty() || !end.front().isLowSurrogate());
        int next = end.size() + 1;
        // Going backwards, a pair is met at its low half first, so this test mirrors the one for
        // prefixes.
        if (caption.at(caption.size() - next).isLowSurrogate())
            ++next;
        QVERIFY(metrics.horizontalAdvance("..." + caption.right(next)) > width);
    }

    void resizingShortensAgain() {
        TZpLabel label;
        label.SetShortenCaption(true);
        label.resize(400, 20);
        label.show(); // a hidden widget gets its resize events only when shown
        label.SetCaption("A caption that fits in four hundred pixels");
        QCOMPARE(label.text(), label.Caption());
        // The way down and back up shows that each resize starts from the full caption; working
        // from the shortened text could not restore it.
        label.resize(60, 20);
        QVERIFY(label.text().endsWith("..."));
        label.resize(400, 20);
        QCOMPARE(label.text(), label.Caption());
    }

    void withoutShorteningTheWholeCaptionShows() {
        // SetShortenCaption isn't called, so this also fixes the default: shortening is off.
        TZpLabel label;
        label.resize(30, 20);
        label.SetCaption("A caption wider than thirty pixels");
        QCOMPARE(label.text(), label.Caption());
    }
};

QTEST_MAIN(SkinLabelTest)
#include "test_skin_label.moc"
