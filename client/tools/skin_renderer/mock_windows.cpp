#include "mock_windows.h"

#include <QFile>
#include <QPainter>

namespace {

// Opaque magenta. It has to equal the key colour that svg_piece.cpp paints into rounded corners,
// or those corners would show up in the mock-ups.
constexpr QRgb kKey = 0xFFFF00FF;
// The view table places the playlist's resize grip for a window this high; the mock is shorter.
constexpr int kPlaylistDesignHeight = 400;
// In view-table pixels, before the scale is applied.
constexpr int kPlaylistHeight = 180;

class Assembler {
public:
    // scale: the pieces are the @2x pictures when 2; view positions are multiplied by it.
    Assembler(const QHash<QString, QImage> &pieces, const QHash<QString, QString> &view, int scale = 1)
        : pieces_(pieces), view_(view), scale_(scale) {}

    // Lower-cases the key because ReadViewTable stores names that way; callers pass mixed case
    // such as "topLeft.bitmap".
    QString View(const QString &key) const { return view_.value(key.toLower()); }
    int Int(const QString &key) const { return View(key).toInt(); }
    // For lengths in the pixels of the scaled pictures. MainWindow reads its sizes with the
    // unscaled Int instead, so it fits only an assembler of scale 1.
    int Px(const QString &key) const { return Int(key) * scale_; }
    // A colour value of the view table, $00BBGGRR.
    QColor Colour(const QString &key) const {
        // Skips the "$" and reads the rest as hex, with red in the lowest byte: "$00D9D1C9" gives
        // red C9, green D1, blue D9.
        const uint bgr = View(key).mid(1).toUInt(nullptr, 16);
        return {int(bgr & 0xFF), int(bgr >> 8 & 0xFF), int(bgr >> 16 & 0xFF)};
    }

    // The picture of a view key, with the key colour made see-through as the program does.
    QImage Picture(const QString &key) const {
        // The conversion gives pictures without alpha an alpha of 255, which the comparison with
        // the key needs, and guarantees the 32-bit pixels that the cast below relies on.
        QImage image = pieces_.value(View(key)).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            // The non-const scanLine detaches the image from any shared data, so the pictures in
            // the caller's table keep their key colour.
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (line[x] == kKey)
                    line[x] = 0;
            }
        }
        // Null when the table has no such key or the pieces have no such file; drawing a null
        // picture does nothing.
        return image;
    }
    // Goes by file name instead of view key and leaves the key colour in; the row icons of the
    // main window are fetched this way.
    QImage Named(const QString &file) const { return pieces_.value(file); }

    // Tries three forms in turn: a ".pos" pair, then ".right" and ".top" when ".align" is "right",
    // then ".left" and ".top". Table values are multiplied by the scale, while parentWidth and
    // width must already be in scaled pixels. At scale 2 a pos of "10,4" gives (20, 8); at scale 1
    // a picture 16 wide in a parent 100 wide with right 6 gets x = 100 - 16 - 6 = 78.
    QPoint Place(const QString &prefix, int parentWidth, int width) const {
        const QString pos = View(prefix + QStringLiteral(".pos"));
        if (!pos.isEmpty())
            return QPoint(pos.section(QLatin1Char(','), 0, 0).toInt(),
                          pos.section(QLatin1Char(','), 1, 1).toInt()) *
                   scale_;
        // The callers that pass 0 for both widths depend on their prefix not being right-aligned,
        // since x would come out as the negated ".right" value.
        if (View(prefix + QStringLiteral(".align")) == QStringLiteral("right"))
            return {parentWidth - width - Px(prefix + QStringLiteral(".right")),
                    Px(prefix + QStringLiteral(".top"))};
        return {Px(prefix + QStringLiteral(".left")), Px(prefix + QStringLiteral(".top"))};
    }

    // placeAs: the prefix whose position a state picture takes ("player.repeat" for "player.repeat.all").
    void Button(QPainter &p, const QString &prefix, QPoint origin, int parentWidth, bool hot = false,
                const QString &placeAs = {}) const {
        // The state picks the picture but not the place, so a button stays put when it turns hot,
        // unless it is right-aligned and the two pictures differ in width.
        const QImage image =
            Picture(prefix + (hot ? QStringLiteral(".rollover") : QStringLiteral(".normal")));
        p.drawImage(origin + Place(placeAs.isEmpty() ? prefix : placeAs, parentWidth, image.width()), image);
    }

    // A strip: start piece, stretched middle, end piece, along x (horizontal) or y.
    void Strip(QPainter &p, QRect area, const QString &start, const QString &middle, const QString &end,
               bool horizontal) const {
        // The end pieces keep their own size and only the middle one is stretched. In a horizontal
        // area 100 wide at x 0, with ends 10 and 20 wide, the middle covers x 10 to 79 and the end
        // piece starts at 80.
        const QImage a = Picture(start + QStringLiteral(".bitmap"));
        const QImage m = Picture(middle + QStringLiteral(".bitmap"));
        const QImage b = Picture(end + QStringLiteral(".bitmap"));
        if (horizontal) {
            p.drawImage(area.topLeft(), a);
            p.drawImage(QRect(area.left() + a.width(), area.top(), area.width() - a.width() - b.width(),
                              area.height()),
                        m);
            // QRect::right() is left + width - 1, so the 1 is added back to reach the true edge;
            // bottom() below works the same way.
            p.drawImage(QPoint(area.right() + 1 - b.width(), area.top()), b);
        } else {
            p.drawImage(area.topLeft(), a);
            p.drawImage(QRect(area.left(), area.top() + a.height(), area.width(),
                              area.height() - a.height() - b.height()),
                        m);
            p.drawImage(QPoint(area.left(), area.bottom() + 1 - b.height()), b);
        }
    }

    QImage MainWindow() const {
        const QSize size(Int(QStringLiteral("client.width")), Int(QStringLiteral("client.height")));
        QImage window(size, QImage::Format_ARGB32_Premultiplied);
        window.fill(Qt::transparent);
        QPainter p(&window);
        const int top = Picture(QStringLiteral("topLeft.bitmap")).height();
        const int bottom = Picture(QStringLiteral("bottomLeft.bitmap")).height();
        const int left = Picture(QStringLiteral("leftMiddle.bitmap")).width();
        const int rail = Picture(QStringLiteral("rightMiddle.bitmap")).width();
        const QRect centre(left, top, size.width() - left - rail, size.height() - top - bottom);
        p.fillRect(centre, Qt::white);
        Strip(p, QRect(0, 0, size.width(), top), QStringLiteral("topLeft"), QStringLiteral("topMiddle"),
              QStringLiteral("topRight"), true);
        Strip(p, QRect(0, size.height() - bottom, size.width(), bottom), QStringLiteral("bottomLeft"),
              QStringLiteral("bottomMiddle"), QStringLiteral("bottomRight"), true);
        Strip(p, QRect(0, top, left, centre.height()), QStringLiteral("leftTop"),
              QStringLiteral("leftMiddle"), QStringLiteral("leftBottom"), false);
        Strip(p, QRect(centre.right() + 1, top, rail, centre.height()), QStringLiteral("rightTop"),
              QStringLiteral("rightMiddle"), QStringLiteral("rightBottom"), false);

        const QImage topRight = Picture(QStringLiteral("topRight.bitmap"));
        const QPoint topRightAt(size.width() - topRight.width(), 0);
        for (const char *prefix : {"minimise", "maximize", "close"})
            Button(p, QString::fromLatin1(prefix), topRightAt, topRight.width(),
                   QByteArray(prefix) == "close");
        const QPoint railAt(centre.right() + 1, top);
        Button(p, QStringLiteral("files"), railAt, rail);
        Button(p, QStringLiteral("newmail"), railAt, rail);
        Button(p, QStringLiteral("search"), railAt, rail, true);
        Button(p, QStringLiteral("transfers"), railAt, rail);
        Button(p, QStringLiteral("helpopen"), railAt, rail);

        const QImage pathBand = Picture(QStringLiteral("centerTop.bitmap"));
        p.drawImage(centre.topLeft(), pathBand, QRect(0, 0, centre.width(), pathBand.height()));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(0x1B, 0x1F, 0x24));
        const QPoint pathAt = centre.topLeft() + QPoint(Int(QStringLiteral("pathlabel.left")),
                                                        Int(QStringLiteral("pathlabel.top")));
        p.drawText(QRect(pathAt, QSize(Int(QStringLiteral("pathlabel.width")),
                                       Int(QStringLiteral("pathlabel.height")))),
                   Qt::AlignVCenter, QStringLiteral("/ Photos / 2026"));

        const int toolbarTop = centre.top() + pathBand.height();
        const int toolbarHeight = Picture(QStringLiteral("toolbar.left.bitmap")).height();
        Strip(p, QRect(centre.left(), toolbarTop, centre.width(), toolbarHeight),
              QStringLiteral("toolbar.left"), QStringLiteral("toolbar.middle"),
              QStringLiteral("toolbar.right"), true);
        for (const char *prefix : {"homedir", "parentdir", "refreshdir", "logoutbutton", "newwindowbutton"})
            Button(p, QString::fromLatin1(prefix), QPoint(centre.left(), toolbarTop), centre.width(),
                   QByteArray(prefix) == "parentdir");

        font.setBold(false);
        p.setFont(font);
        const char *rows[][2] = {{"icon_parent.png", ".."},
                                 {"icon_folder.png", "Holiday"},
                                 {"icon_shared.png", "Shared with Ana"},
                                 {"icon_company.png", "Company"},
                                 {"icon_mp3.png", "Morning Song.mp3"},
                                 {"icon_folder.png", "Receipts"}};
        int y = toolbarTop + toolbarHeight;
        for (int i = 0; i < int(std::size(rows)); ++i, y += 22) {
            const QRect row(centre.left(), y, centre.width(), 22);
            p.fillRect(row, i == 2 ? QColor(0x2F, 0x80, 0xED) : i % 2 ? QColor(0xF6, 0xF8, 0xFA) : Qt::white);
            p.drawImage(row.topLeft() + QPoint(8, 3), Named(QString::fromLatin1(rows[i][0])));
            p.setPen(i == 2 ? Qt::white : QColor(0x1B, 0x1F, 0x24));
            p.drawText(row.adjusted(32, 0, 0, 0), Qt::AlignVCenter, QString::fromLatin1(rows[i][1]));
        }

        const QPoint statusAt(Picture(QStringLiteral("bottomLeft.bitmap")).width(), size.height() - bottom);
        const QImage fill = Picture(QStringLiteral("progress.bitmap"));
        const QImage track = Picture(QStringLiteral("progressbar.bitmap"));
        const QPoint barAt = statusAt + QPoint(Int(QStringLiteral("progressbar.left")),
                                               Int(QStringLiteral("progressbar.top")));
        p.drawImage(barAt, track);
        p.drawImage(barAt, fill, QRect(0, 0, fill.width() * 2 / 5, fill.height()));
        font.setPixelSize(11);
        p.setFont(font);
        p.setPen(QColor(0xE8, 0xEE, 0xF4));
        p.drawText(
            QRect(statusAt +
                      QPoint(Int(QStringLiteral("statuslabel.left")), Int(QStringLiteral("statuslabel.top"))),
                  QSize(Int(QStringLiteral("statuslabel.width")), Int(QStringLiteral("statuslabel.height")))),
            Qt::AlignVCenter, QStringLiteral("1.20 MB of 3.00 MB sent  Esc to cancel"));
        const QImage bottomRight = Picture(QStringLiteral("bottomRight.bitmap"));
        p.drawImage(QPoint(size.width() - bottomRight.width(), size.height() - bottom) +
                        Place(QStringLiteral("resize"), 0, 0),
                    Picture(QStringLiteral("resize.bitmap")));
        return window;
    }

    // One state of the player's buttons: the picture shown, and the button it stands in for.
    struct ButtonState {
        // View prefix without its state suffix; Button appends ".normal" or ".rollover".
        const char *prefix;
        // Empty when the prefix has a position of its own in the table.
        const char *placeAs;
        bool hot;
    };

    // The background picture serves as the canvas and sets the size. Picture hands out a separate
    // copy, so painting on it leaves the pieces as they were.
    QImage Player(std::initializer_list<ButtonState> buttons) const {
        QImage player = Picture(QStringLiteral("player.background.bitmap"));
        QPainter p(&player);
        // Painted in list order, each at a position from the table, so the order matters only
        // where buttons overlap.
        for (const ButtonState &button : buttons)
            Button(p, QString::fromLatin1(button.prefix), QPoint(), player.width(), button.hot,
                   QString::fromLatin1(button.placeAs));
        p.drawImage(Place(QStringLiteral("player.volume.background"), 0, 0),
                    Picture(QStringLiteral("player.volume.background.bitmap")));
        p.drawImage(Place(QStringLiteral("player.volume.slider"), 0, 0),
                    Picture(QStringLiteral("player.volume.slider.bitmap")));
        QFont font(QStringLiteral("DejaVu Sans"));
        // The painter itself is not scaled, so font sizes are multiplied by hand, just as Px does
        // for the text boxes.
        font.setPixelSize(12 * scale_);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(0xE8, 0xEE, 0xF4));
        p.drawText(
            QRect(Place(QStringLiteral("player.info"), 0, 0),
                  QSize(Px(QStringLiteral("player.info.width")), Px(QStringLiteral("player.info.height")))),
            Qt::AlignVCenter, QStringLiteral("Morning Song - The Quiet Hours"));
        font.setBold(false);
        font.setPixelSize(11 * scale_);
        p.setFont(font);
        p.setPen(QColor(0x7D, 0x8B, 0x99));
        p.drawText(
            QRect(Place(QStringLiteral("player.time"), 0, 0),
                  QSize(Px(QStringLiteral("player.time.width")), Px(QStringLiteral("player.time.height")))),
            Qt::AlignVCenter, QStringLiteral("01:42"));
        return player;
    }

    // The playlist window with a few rows: normal ones, the current track and a selected one.
    QImage Playlist(bool closeHot) const {
        const QImage top = Picture(QStringLiteral("playlist.top.bitmap"));
        const QImage bottom = Picture(QStringLiteral("playlist.bottom.bitmap"));
        const QImage left = Picture(QStringLiteral("playlist.left.bitmap"));
        const QImage right = Picture(QStringLiteral("playlist.right.bitmap"));
        // The width comes from a picture that already has the right scale; only the height, a
        // view-table length, is multiplied.
        const QSize size(top.width(), kPlaylistHeight * scale_);
        QImage window(size, QImage::Format_ARGB32_Premultiplied);
        window.fill(Qt::transparent);
        QPainter p(&window);
        // The area left inside the four border pieces. The side pieces are stretched to its
        // height, while the top and bottom ones are drawn at their own size.
        const QRect list(left.width(), top.height(), size.width() - left.width() - right.width(),
                         size.height() - top.height() - bottom.height());
        p.fillRect(list, Colour(QStringLiteral("playlist.color")));
        p.drawImage(QPoint(0, 0), top);
        p.drawImage(QPoint(0, size.height() - bottom.height()), bottom);
        p.drawImage(QRect(0, list.top(), left.width(), list.height()), left);
        p.drawImage(QRect(list.right() + 1, list.top(), right.width(), list.height()), right);
        Button(p, QStringLiteral("playlist.closebutton"), QPoint(), size.width(), closeHot);
        // The table's position belongs to a window 400 high, so the grip moves up by 400 - 180 =
        // 220 view pixels: a y of 380 becomes 160 at 1x, and 760 - 440 = 320 at 2x.
        p.drawImage(Place(QStringLiteral("playlist.resize"), 0, 0) -
                        QPoint(0, (kPlaylistDesignHeight - kPlaylistHeight) * scale_),
                    Picture(QStringLiteral("playlist.resize.bitmap")));

        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(11 * scale_);
        p.setFont(font);
        const char *rows[][2] = {{"The Quiet Hours - Morning Song", "3:41"},
                                 {"The Quiet Hours - Paper Boats", "4:05"},
                                 {"Lantern Street - Slow River", "5:12"},
                                 {"Lantern Street - A Long Way Round To The Harbour", "6:30"}};
        constexpr int kCurrent = 1;
        constexpr int kSelected = 2;
        // Text is centred vertically in this height, so it has to grow along with the font size
        // set above.
        const int rowHeight = 13 * scale_;
        const int inset = 4 * scale_;
        for (int i = 0; i < int(std::size(rows)); ++i) {
            const QRect row(list.left(), list.top() + i * rowHeight, list.width(), rowHeight);
            if (i == kSelected)
                p.fillRect(row, Colour(QStringLiteral("playlist.background.color.selected")));
            // Being selected changes only the background; the text colour depends solely on
            // whether the row is the current track.
            p.setPen(Colour(i == kCurrent ? QStringLiteral("playlist.font.color.current")
                                          : QStringLiteral("playlist.font.color.normal")));
            const QRect text = row.adjusted(inset, 0, -inset, 0);
            // Every row reserves the width of "99:99", whatever its own time, so long titles are
            // cut at the same column. With a row 200 wide, an inset of 4 and a time width of 30,
            // the title gets 200 - 8 - 30 - 4 = 158.
            const int room =
                text.width() - p.fontMetrics().horizontalAdvance(QStringLiteral("99:99")) - inset;
            p.drawText(text, Qt::AlignVCenter,
                       p.fontMetrics().elidedText(QString::fromLatin1(rows[i][0]), Qt::ElideRight, room));
            p.drawText(text, Qt::AlignVCenter | Qt::AlignRight, QString::fromLatin1(rows[i][1]));
        }
        return window;
    }

    // The player with its playlist docked under it, as one picture.
    QImage DockedPlayer(std::initializer_list<ButtonState> buttons, bool closeHot) const {
        const QImage player = Player(buttons);
        const QImage playlist = Playlist(closeHot);
        // The player alone decides the width, so a playlist that is wider would lose its right
        // edge here.
        QImage both(player.width(), player.height() + playlist.height(), QImage::Format_ARGB32_Premultiplied);
        both.fill(Qt::transparent);
        QPainter p(&both);
        p.drawImage(0, 0, player);
        p.drawImage(0, player.height(), playlist);
        return both;
    }

private:
    // References, not copies: both tables must outlive the assembler.
    const QHash<QString, QImage> &pieces_;
    const QHash<QString, QString> &view_;
    int scale_;
};

} // namespace

// A file that cannot be opened gives an empty table, the same as an empty file, so the caller
// cannot tell the two apart.
QHash<QString, QString> ReadViewTable(const QString &path) {
    QHash<QString, QString> table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Lines are split at "\n" only, so the "\r" of a CRLF file has to go or it would end up in
        // the value and break file-name lookups.
        const QString text = QString::fromLatin1(line).remove(QLatin1Char('\r'));
        // Only the first "=" separates, so a value may contain more of them. Nothing is trimmed: a
        // space before the "=" becomes part of the name.
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        // Above 0, not -1, so lines with an empty name are skipped as well as lines without "=".
        // With "Close.Top=5" followed by "close.top=7", the value stays 5.
        if (equals > 0 && !table.contains(text.left(equals).toLower()))
            table.insert(text.left(equals).toLower(), text.mid(equals + 1));
    }
    return table;
}

QImage MockWindows(const QHash<QString, QImage> &pieces, const QHash<QString, QImage> &doubledPieces,
                   const QHash<QString, QString> &view) {
    const Assembler assembler(pieces, view);
    // Shares the 1x view table; the 2 makes its positions fit the doubled pictures.
    const Assembler doubled(doubledPieces, view, 2);
    const QImage main = assembler.MainWindow();
    // Between them the two players show every state picture once: off and on, normal and hot.
    const QImage player = assembler.DockedPlayer({{"player.prev", "", false},
                                                  {"player.play", "", true},
                                                  {"player.stop", "", false},
                                                  {"player.next", "", false},
                                                  {"player.repeat.all", "player.repeat", false},
                                                  {"player.shuffle", "", false},
                                                  {"player.playlist.hide", "player.playlist", false},
                                                  {"player.mute", "", false},
                                                  {"player.minimise", "", false},
                                                  {"player.close", "", false}},
                                                 false);
    // State pictures such as pause or muted borrow the position of the button they replace; the
    // shuffle, repeat and playlist states do likewise.
    const QImage playerDoubled = doubled.DockedPlayer({{"player.prev", "", false},
                                                       {"player.pause", "player.play", false},
                                                       {"player.stop", "", false},
                                                       {"player.next", "", false},
                                                       {"player.repeat.track", "player.repeat", false},
                                                       {"player.shuffle.on", "player.shuffle", false},
                                                       {"player.playlist.hide", "player.playlist", true},
                                                       {"player.muted", "player.mute", false},
                                                       {"player.minimise", "", false},
                                                       {"player.close", "", false}},
                                                      true);
    constexpr int margin = 24;
    // Four margins: one at each side and two between the windows. With widths 600, 300 and 600 the
    // page is 1596 wide and the windows start at x 24, 648 and 972. The height ignores the 1x
    // player, counting on the 2x one being at least as tall.
    QImage page(main.width() + player.width() + playerDoubled.width() + 4 * margin,
                std::max(main.height(), playerDoubled.height()) + 2 * margin, QImage::Format_RGB32);
    page.fill(QColor(0x8A, 0x96, 0xA3));
    QPainter p(&page);
    p.drawImage(QPoint(margin, margin), main);
    p.drawImage(QPoint(main.width() + 2 * margin, margin), player);
    p.drawImage(QPoint(main.width() + player.width() + 3 * margin, margin), playerDoubled);
    return page;
}
