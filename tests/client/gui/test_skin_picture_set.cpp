// The skin pictures the view table names: present at both scales, keyed corners without a pink
// fringe, and layout keys that fit the pictures they place.
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QTest>

#include <cmath>

namespace {

// The alpha byte is part of the value, so only a fully opaque pixel equals it.
constexpr QRgb kKey = 0xFFFF00FF;
// In pixels of the normal pictures; the doubled ones have twice this radius.
constexpr int kCornerRadius = 10;

// The source folder comes from the environment, so the test reads the real skin files and not a
// copy beside the program. If the variable is unset, the path starts at the file system root.
QString SkinFolder() {
    return qEnvironmentVariable("QUORIX_SOURCE_DIR") + QStringLiteral("/data/z2/skin/");
}

QString DoubledName(const QString &fileName) {
    return fileName.chopped(4) + QStringLiteral("@2x.png");
}

// The view table as the program reads it: the first line of a name counts, names ignore case.
QHash<QString, QString> ReadViewTable() {
    QHash<QString, QString> table;
    QFile file(qEnvironmentVariable("QUORIX_SOURCE_DIR") + QStringLiteral("/data/z2/view.txt"));
    // A file that can't be opened gives an empty table, which initTestCase reports.
    if (!file.open(QIODevice::ReadOnly))
        return table;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Latin-1 maps every byte to one character, so decoding can't fail; removing the carriage
        // return lets files with either kind of line end work.
        const QString text = QString::fromLatin1(line).remove(QLatin1Char('\r'));
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        // Blank lines and others without an equals sign hold no entry.
        if (equals < 0)
            continue;
        // The split is at the first equals sign, so a value may contain more of them. Neither side
        // is trimmed.
        const QString name = text.left(equals).toLower();
        // Without this test insert would replace the earlier entry, and the last line of a name
        // would win.
        if (!table.contains(name))
            table.insert(name, text.mid(equals + 1));
    }
    return table;
}

// Exact fuchsia is the key; anything merely close to it would show as a pink fringe.
bool IsNearKey(QRgb pixel) {
    // The key itself is meant to be there, and a fully transparent pixel can't be seen, whatever
    // its colour.
    if (pixel == kKey || qAlpha(pixel) == 0)
        return false;
    // Strong red and blue with little green: (200, 90, 210) counts as pink, (200, 120, 210)
    // doesn't.
    return qRed(pixel) > 160 && qBlue(pixel) > 160 && qGreen(pixel) < 110;
}

// Gives the position of the first hit, row by row, for the failure message, and an empty string
// when there is none. An image that failed to load has no rows and so gives an empty string too.
QString FirstNearKeyPixel(const QImage &image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            if (IsNearKey(argb.pixel(x, y)))
                return QStringLiteral("(%1, %2)").arg(x).arg(y);
        }
    }
    return {};
}

// Tests the skin files against the view table. The table is read once into view_ and only read
// from then on; the helpers turn its keys into file names, sizes and rectangles for the tests.
// They stand outside the slots section because Qt Test runs private slots as tests.
class SkinPictureSetTest : public QObject {
    Q_OBJECT

    QHash<QString, QString> view_;

    // ReadViewTable stores names in lower case, so the key is lowered here and callers may write
    // it as they like. An absent key gives an empty string.
    QString View(const QString &key) const { return view_.value(key.toLower()); }
    // An absent key or a value that isn't a number gives 0, so a margin left out of the table
    // counts as no margin.
    int ViewInt(const QString &key) const { return View(key).toInt(); }

    // The size is that of the normal picture, not its double. An absent key or unreadable file
    // gives 0x0, which Placed takes as a sign to try the next source.
    QSize PictureSize(const QString &pictureKey) const {
        return QImage(SkinFolder() + View(pictureKey)).size();
    }

    // Where LoadButton or PlaceImage puts a control inside a parent of the given width.
    QRect Placed(const QString &prefix, int parentWidth) const {
        // The size comes from the first source that has one: a button's normal picture, then an
        // image's bitmap, then the width and height keys for controls without a picture, such as
        // the edits.
        QSize size = PictureSize(prefix + QStringLiteral(".normal"));
        if (size.isEmpty())
            size = PictureSize(prefix + QStringLiteral(".bitmap"));
        if (size.isEmpty())
            size = QSize(ViewInt(prefix + QStringLiteral(".width")),
                         ViewInt(prefix + QStringLiteral(".height")));
        // A ".pos" entry takes precedence over alignment and margins.
        const QString pos = View(prefix + QStringLiteral(".pos"));
        if (!pos.isEmpty()) {
            // Written as "x,y"; a part that is missing counts as 0.
            const QStringList xy = pos.split(QLatin1Char(','));
            return {QPoint(xy.value(0).toInt(), xy.value(1).toInt()), size};
        }
        // Only this case depends on the parent: in one 200 wide, a control 20 wide with a right
        // margin of 10 starts at 200 - 20 - 10 = 170.
        if (View(prefix + QStringLiteral(".align")) == QStringLiteral("right"))
            return {QPoint(parentWidth - size.width() - ViewInt(prefix + QStringLiteral(".right")),
                           ViewInt(prefix + QStringLiteral(".top"))),
                    size};
        return {QPoint(ViewInt(prefix + QStringLiteral(".left")), ViewInt(prefix + QStringLiteral(".top"))),
                size};
    }

    // A size given as terms joined by " - ": "w:key" / "h:key" a picture's width / height,
    // "v:key" a view integer, or a number.
    int Measure(const QString &expression) const {
        // For example, "v:client.minWidth - w:leftMiddle.bitmap - w:rightMiddle.bitmap" with
        // values of 800, 10 and 60 gives 730.
        int total = 0;
        bool first = true;
        // The blanks are part of the separator, so a hyphen without them stays inside its term.
        for (const QString &term : expression.split(QStringLiteral(" - "))) {
            // A term whose key or picture is missing counts as 0 and isn't reported here.
            int value = 0;
            if (term.startsWith(QStringLiteral("w:")))
                value = PictureSize(term.mid(2)).width();
            else if (term.startsWith(QStringLiteral("h:")))
                value = PictureSize(term.mid(2)).height();
            else if (term.startsWith(QStringLiteral("v:")))
                value = ViewInt(term.mid(2));
            else
                value = term.toInt();
            // The first term starts the total and every later one is taken off it.
            total = first ? value : total - value;
            first = false;
        }
        return total;
    }

    // Keys that name picture files; colours ("$00BBGGRR") may end in ".normal" too.
    QStringList PictureKeys() const {
        QStringList keys;
        for (auto it = view_.cbegin(); it != view_.cend(); ++it) {
            if (it.value().startsWith(QLatin1Char('$')))
                continue;
            // The keys are in lower case already, so a plain comparison of the endings is enough.
            if (it.key().endsWith(QStringLiteral(".bitmap")) ||
                it.key().endsWith(QStringLiteral(".normal")) ||
                it.key().endsWith(QStringLiteral(".rollover")))
                keys.append(it.key());
        }
        // A hash has no dependable order; sorting makes the tests go through the keys, and fail on
        // them, in the same order each run.
        keys.sort();
        return keys;
    }

private slots:
    // Runs once before the other tests. If it fails, Qt Test skips them all, so an absent table is
    // reported once and not as a failure in each.
    void initTestCase() {
        view_ = ReadViewTable();
        QVERIFY2(!view_.isEmpty(), "data/z2/view.txt is missing or empty");
    }

    void everyWindowPieceHasItsKeys_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("suffixes");
        // Plain images need one key, buttons need one for each state; the row carries the list, so
        // a single test body serves both.
        const QStringList image{QStringLiteral(".bitmap")};
        const QStringList button{QStringLiteral(".normal"), QStringLiteral(".rollover")};
        for (const char *prefix : {"topLeft",
                                   "topMiddle",
                                   "topRight",
                                   "leftTop",
                                   "leftMiddle",
                                   "leftBottom",
                                   "rightTop",
                                   "rightMiddle",
                                   "rightBottom",
                                   "bottomLeft",
                                   "bottomMiddle",
                                   "bottomRight",
                                   "centerTop",
                                   "toolbar.left",
                                   "toolbar.middle",
                                   "toolbar.right",
                                   "zp.topLeft",
                                   "zp.topMiddle",
                                   "zp.topRight",
                                   "zp.leftMiddle",
                                   "zp.rightMiddle",
                                   "zp.bottomLeft",
                                   "zp.bottomMiddle",
                                   "zp.bottomRight",
                                   "resize",
                                   "playlist.resize",
                                   "player.volume.background",
                                   "player.volume.slider"})
            QTest::newRow(prefix) << QString::fromLatin1(prefix) << image;
        for (const char *prefix : {"files",           "mail",
                                   "newmail",         "search",
                                   "transfers",
                                   "helpopen",        "minimise",
                                   "maximize",        "restore",
                                   "close",           "loginbutton",
                                   "searchbutton",    "help.close",
                                   "homedir",         "parentdir",
                                   "refreshdir",      "logoutbutton",
                                   "newwindowbutton", "player.play",
                                   "player.pause",    "player.stop",
                                   "player.prev",     "player.next",
                                   "player.mute",     "player.repeat",
                                   "player.shuffle",  "player.playlist",
                                   "player.minimise", "player.close"})
            QTest::newRow(prefix) << QString::fromLatin1(prefix) << button;
    }
    // Checks only that the entries are there. Whether their files can be read is left to
    // namedPicturesExistAtBothScales.
    void everyWindowPieceHasItsKeys() {
        QFETCH(QString, prefix);
        QFETCH(QStringList, suffixes);
        for (const QString &suffix : suffixes)
            QVERIFY2(!View(prefix + suffix).isEmpty(), qPrintable(prefix + suffix + " is missing"));
    }

    void namedPicturesExistAtBothScales() {
        const QStringList keys = PictureKeys();
        // With no keys the loop would check nothing and the test would pass.
        QVERIFY(!keys.isEmpty());
        for (const QString &key : keys) {
            const QString file = View(key);
            // The value "no", in any case, names no file.
            if (file.compare(QStringLiteral("no"), Qt::CaseInsensitive) == 0)
                continue;
            // Has to come before DoubledName, which takes the four-letter ending for granted.
            QVERIFY2(file.endsWith(QStringLiteral(".png")),
                     qPrintable(key + ": " + file + " is no PNG name"));
            const QImage normal(SkinFolder() + file);
            const QImage doubled(SkinFolder() + DoubledName(file));
            QVERIFY2(!normal.isNull(), qPrintable(key + ": cannot read " + file));
            QVERIFY2(!doubled.isNull(), qPrintable(key + ": cannot read " + DoubledName(file)));
            // Both sides must double exactly: a 24x20 picture needs a 48x40 twin.
            QVERIFY2(doubled.size() == normal.size() * 2,
                     qPrintable(key + ": " + DoubledName(file) + " is not twice the size of " + file));
        }
    }

    // Pictures no key names (list icons, splash) are loaded by name and need their twin as well.
    void everyPictureInTheFolderHasItsTwin() {
        const QStringList files = QDir(SkinFolder()).entryList({QStringLiteral("*.png")}, QDir::Files);
        // A wrong folder gives an empty list, which would otherwise pass unnoticed.
        QVERIFY(!files.isEmpty());
        for (const QString &file : files) {
            // These are the twins themselves and have none of their own.
            if (file.endsWith(QStringLiteral("@2x.png")))
                continue;
            const QImage normal(SkinFolder() + file);
            const QImage doubled(SkinFolder() + DoubledName(file));
            // An unreadable normal picture fails here as well: its size of 0x0 doubled can't equal
            // that of a twin that did load.
            QVERIFY2(!doubled.isNull() && doubled.size() == normal.size() * 2, qPrintable(file));
        }
    }

    void rolloverMatchesItsNormalPicture() {
        for (const QString &key : PictureKeys()) {
            if (!key.endsWith(QStringLiteral(".normal")))
                continue;
            // Seven characters is the length of ".normal": "close.normal" leads to
            // "close.rollover".
            const QString rolloverKey = key.chopped(7) + QStringLiteral(".rollover");
            const QImage normal(SkinFolder() + View(key));
            const QImage rollover(SkinFolder() + View(rolloverKey));
            // Equal sizes keep a button's picture in place when the mouse enters. A rollover that
            // can't be read has size 0x0 and fails here too.
            QVERIFY2(normal.size() == rollover.size(), qPrintable(key + ": rollover of another size"));
            // Compares the pixels, not the file names, so the same picture saved under two names
            // is caught.
            QVERIFY2(normal != rollover, qPrintable(key + ": the rollover looks the same"));
        }
    }

    void noPinkFringeAnywhere() {
        // The pattern takes in the "@2x" files too, so both scales are searched.
        const QStringList files = QDir(SkinFolder()).entryList({QStringLiteral("*.png")}, QDir::Files);
        for (const QString &file : files) {
            const QString at = FirstNearKeyPixel(QImage(SkinFolder() + file));
            QVERIFY2(at.isEmpty(), qPrintable(file + ": near-fuchsia pixel at " + at));
        }
    }

    // The two flags say which corner of the picture is the rounded one; a corner piece of a window
    // has just one of them.
    void roundedCornersAreKeyedCleanly_data() {
        QTest::addColumn<QString>("pictureKey");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("bottom");
        QTest::newRow("window top left") << "topLeft.bitmap" << false << false;
        QTest::newRow("window top right") << "topRight.bitmap" << true << false;
        QTest::newRow("window bottom left") << "bottomLeft.bitmap" << false << true;
        QTest::newRow("window bottom right") << "bottomRight.bitmap" << true << true;
        QTest::newRow("form top left") << "zp.topLeft.bitmap" << false << false;
        QTest::newRow("form top right") << "zp.topRight.bitmap" << true << false;
        QTest::newRow("form bottom left") << "zp.bottomLeft.bitmap" << false << true;
        QTest::newRow("form bottom right") << "zp.bottomRight.bitmap" << true << true;
        // The player's background is a single picture, so all four of its corners are tested, each
        // in a row of its own, such as "player top left".
        for (const bool right : {false, true}) {
            for (const bool bottom : {false, true}) {
                const QByteArray row =
                    QByteArray("player ") + (bottom ? "bottom " : "top ") + (right ? "right" : "left");
                QTest::newRow(row.constData()) << "player.background.bitmap" << right << bottom;
            }
        }
    }
    void roundedCornersAreKeyedCleanly() {
        QFETCH(QString, pictureKey);
        QFETCH(bool, right);
        QFETCH(bool, bottom);
        for (const int scale : {1, 2}) {
            const QString file = scale == 1 ? View(pictureKey) : DoubledName(View(pictureKey));
            const QImage image = QImage(SkinFolder() + file).convertToFormat(QImage::Format_ARGB32);
            QVERIFY2(!image.isNull(), qPrintable(file));
            // The curve scales with the picture: radius 10 in the normal one, 20 in the doubled
            // one.
            const int radius = kCornerRadius * scale;
            // The centre of the rounding lies one radius in from both edges. For the top right
            // corner of a picture 40 wide it is (30, 10) at normal scale.
            const double centreX = right ? image.width() - radius : radius;
            const double centreY = bottom ? image.height() - radius : radius;
            const int cornerX = right ? image.width() - 1 : 0;
            const int cornerY = bottom ? image.height() - 1 : 0;
            // The outermost pixel must be exactly the key. This quick check gives a clear failure
            // before the search below.
            QCOMPARE(image.pixel(cornerX, cornerY), kKey);
            // Near this corner (other corners may be keyed too), a pixel clear of the curve by most
            // of a pixel is wholly key or wholly picture.
            const QRect near = QRect(right ? image.width() - 2 * radius : 0,
                                     bottom ? image.height() - 2 * radius : 0, 2 * radius, 2 * radius)
                                   .intersected(image.rect());
            // QRect counts bottom() and right() as part of the rectangle, hence the <= in both
            // loops.
            for (int y = near.top(); y <= near.bottom(); ++y) {
                for (int x = near.left(); x <= near.right(); ++x) {
                    // Half a pixel is added to measure from the middle of the pixel and not from
                    // its top left edge.
                    const double dx = x + 0.5 - centreX;
                    const double dy = y + 0.5 - centreY;
                    // Only the quarter between the centre and the corner is rounded; the other
                    // three quarters of the square must be picture all through.
                    const bool inCorner = (right ? dx > 0 : dx < 0) && (bottom ? dy > 0 : dy < 0);
                    const double distance = std::hypot(dx, dy);
                    const QRgb pixel = image.pixel(x, y);
                    const QString where = QStringLiteral("%1 (%2, %3)").arg(file).arg(x).arg(y);
                    // With radius 10 at the top left, pixel (0, 0) is 13.4 from the centre, over
                    // 10.75, and must be key. Pixel (2, 3) is 9.9 away, between 9.25 and 10.75,
                    // where either is accepted, as the curve passes through it.
                    if (inCorner && distance > radius + 0.75)
                        QVERIFY2(pixel == kKey, qPrintable(where + " should be key"));
                    else if (!inCorner || distance < radius - 0.75)
                        QVERIFY2(pixel != kKey && qAlpha(pixel) == 255,
                                 qPrintable(where + " should be opaque"));
                }
            }
        }
    }

    // The program draws the version in black 8-point text at (5, 8): it stands on a tab of
    // one light colour, wide enough for "Version: 88.88.88", with far more than the 4.5:1
    // contrast small text needs (the dark picture alone gave 1.6:1).
    void splashCarriesTheVersionOnALightTab() {
        const QImage splash =
            QImage(SkinFolder() + QStringLiteral("splash.png")).convertToFormat(QImage::Format_RGB32);
        // The text position and the limits below are fixed pixel numbers, so they hold only for a
        // picture of this size.
        QCOMPARE(splash.size(), QSize(568, 227));
        // The pixel where the text starts sets the colour that the whole tab must share.
        const QRgb tab = splash.pixel(5, 8);
        // Covers rows 1 to 17 and columns 0 to 125; the topmost row is left out.
        for (int y = 1; y < 18; ++y) {
            for (int x = 0; x < 126; ++x)
                QVERIFY2(splash.pixel(x, y) == tab, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            // A strip along the whole top, not a light box standing in the dark picture's corner.
            QVERIFY2(splash.pixel(splash.width() - 1, y) == tab,
                     qPrintable(QStringLiteral("right end, %1").arg(y)));
        }
        // Turns a channel from 0 to 255 into linear light, because the weights below apply to
        // light and not to stored sRGB values.
        const auto linear = [](int channel) {
            const double c = channel / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        const double luminance =
            0.2126 * linear(qRed(tab)) + 0.7152 * linear(qGreen(tab)) + 0.0722 * linear(qBlue(tab));
        // Black text has luminance 0, so the contrast is (L + 0.05) / 0.05. Reaching 7 takes a
        // luminance of at least 0.30; pure white would give 21.
        QVERIFY2((luminance + 0.05) / 0.05 >= 7.0, qPrintable(QString::number((luminance + 0.05) / 0.05)));
    }

    // Controls placed from the view table lie inside their parent and never on each other.
    void placedControlsFitAndDoNotOverlap_data() {
        // Parent sizes are given as expressions for Measure, so the rows follow the table and the
        // pictures when these change.
        QTest::addColumn<QStringList>("prefixes");
        QTest::addColumn<QString>("parentWidth");
        QTest::addColumn<QString>("parentHeight");
        QTest::newRow("window buttons") << QStringList{"minimise", "maximize", "close"} << "w:topRight.bitmap"
                                        << "h:topRight.bitmap";
        // Restore shares its place with maximise, so the two can't stand in one row without
        // counting as an overlap. The pause button has its own row for the same reason.
        QTest::newRow("restore in place of maximise")
            << QStringList{"minimise", "restore", "close"} << "w:topRight.bitmap"
            << "h:topRight.bitmap";
        // The height is taken at the smallest client size, where the rail has the least room. The
        // new-mail mark is left out because it lies on the mail button.
        QTest::newRow("side rail") << QStringList{"files", "mail", "search", "transfers", "helpopen"}
                                   << "w:rightMiddle.bitmap"
                                   << "v:client.minHeight - h:topLeft.bitmap - h:bottomLeft.bitmap";
        // At the smallest client width the buttons placed from the right come closest to those
        // placed from the left, so wider windows leave more room between them.
        QTest::newRow("file toolbar")
            << QStringList{"homedir", "parentdir", "refreshdir", "logoutbutton", "newwindowbutton"}
            << "v:client.minWidth - w:leftMiddle.bitmap - w:rightMiddle.bitmap"
            << "h:toolbar.left.bitmap";
        QTest::newRow("search toolbar")
            << QStringList{"searchedit", "searchbutton", "logoutbutton", "newwindowbutton"}
            << "v:client.minWidth - w:leftMiddle.bitmap - w:rightMiddle.bitmap"
            << "h:toolbar.left.bitmap";
        QTest::newRow("welcome toolbar") << QStringList{"usernameedit", "passwordedit", "loginbutton"}
                                         << "v:client.minWidth - w:leftMiddle.bitmap - w:rightMiddle.bitmap"
                                         << "h:toolbar.left.bitmap";
        // With a single control only the fit inside the parent is tested.
        QTest::newRow("path band") << QStringList{"pathlabel"} << "w:centerTop.bitmap"
                                   << "h:centerTop.bitmap";
        QTest::newRow("status band") << QStringList{"statuslabel", "animation", "progressbar"}
                                     << "v:client.minWidth - w:bottomLeft.bitmap - w:bottomRight.bitmap"
                                     << "h:bottomMiddle.bitmap";
        QTest::newRow("size grip") << QStringList{"resize"} << "w:bottomRight.bitmap"
                                   << "h:bottomRight.bitmap";
        QTest::newRow("help panel band") << QStringList{"help.close"} << "v:controlpanel.width"
                                         << "h:zp.topLeft.bitmap";
        QTest::newRow("player") << QStringList{"player.info",
                                               "player.minimise",
                                               "player.close",
                                               "player.prev",
                                               "player.play",
                                               "player.stop",
                                               "player.next",
                                               "player.repeat",
                                               "player.shuffle",
                                               "player.playlist",
                                               "player.time",
                                               "player.mute",
                                               "player.volume.background"}
                                << "w:player.background.bitmap"
                                << "h:player.background.bitmap";
        QTest::newRow("player pause in place of play")
            << QStringList{"player.prev", "player.pause", "player.stop"} << "w:player.background.bitmap"
            << "h:player.background.bitmap";
    }
    void placedControlsFitAndDoNotOverlap() {
        QFETCH(QStringList, prefixes);
        QFETCH(QString, parentWidth);
        QFETCH(QString, parentHeight);
        const QRect parent(0, 0, Measure(parentWidth), Measure(parentHeight));
        // A misspelt key in an expression measures 0, and this reports it before every control
        // seems to lie outside.
        QVERIFY2(!parent.isEmpty(), "the parent has no size");
        QList<QRect> placed;
        for (const QString &prefix : prefixes) {
            const QRect rect = Placed(prefix, parent.width());
            // Without this a control with no picture would be reported as reaching outside,
            // because QRect never contains a 0x0 rectangle.
            QVERIFY2(!rect.isEmpty(), qPrintable(prefix + " has no size"));
            QVERIFY2(parent.contains(rect), qPrintable(prefix + " reaches outside its parent"));
            // Each control is compared with all earlier ones, so every pair is met once. Since
            // placed grows in step with prefixes, the index i also finds the name for the message.
            // Rectangles that merely touch don't intersect.
            for (qsizetype i = 0; i < placed.size(); ++i)
                QVERIFY2(!placed[i].intersects(rect), qPrintable(prefix + " lies on " + prefixes[i]));
            placed.append(rect);
        }
    }

    void sharedPlacesMatch_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("restore and maximise") << "restore"
                                              << "maximize";
        QTest::newRow("new-mail mark and mail") << "newmail"
                                                << "mail";
        QTest::newRow("pause and play") << "player.pause"
                                        << "player.play";
    }
    void sharedPlacesMatch() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        // Only controls placed from the right use this width. For the other rows it just has to be
        // the same on both sides.
        const int parentWidth = PictureSize(QStringLiteral("topRight.bitmap")).width();
        // Rectangles are compared, so the sizes must agree as well as the positions.
        QCOMPARE(Placed(first, parentWidth), Placed(second, parentWidth));
    }

    void volumeSliderStaysOnItsBar() {
        // Only the width of the bar is used below, so the parent width of 0 has no effect.
        const QRect bar = Placed(QStringLiteral("player.volume.background"), 0);
        const int sliderWidth = PictureSize(QStringLiteral("player.volume.slider.bitmap")).width();
        const int left = ViewInt(QStringLiteral("player.volume.slider.leftmargin"));
        const int right = ViewInt(QStringLiteral("player.volume.slider.rightmargin"));
        // The slider's centre runs from bar left + left margin to bar right - right margin.
        QVERIFY(left - sliderWidth / 2 >= 0);
        // The halves are rounded differently so that they add up to the whole slider: one 9 wide
        // needs a left margin of at least 4 and a right margin of at least 5.
        QVERIFY(right - (sliderWidth + 1) / 2 >= 0);
        // Leaves the slider's centre at least one pixel of travel between the margins.
        QVERIFY(left + right < bar.width());
    }
};

} // namespace

// Images and rectangles need no window system, so this test runs without a GUI application.
QTEST_GUILESS_MAIN(SkinPictureSetTest)
#include "test_skin_picture_set.moc"
