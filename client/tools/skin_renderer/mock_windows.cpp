#include "mock_windows.h"

#include <QFile>
#include <QPainter>

namespace {

constexpr QRgb kKey = 0xFFFF00FF;

class Assembler {
public:
    Assembler(const QHash<QString, QImage> &pieces, const QHash<QString, QString> &view)
        : pieces_(pieces), view_(view) {}

    QString View(const QString &key) const { return view_.value(key.toLower()); }
    int Int(const QString &key) const { return View(key).toInt(); }

    // The picture of a view key, with the key colour made see-through as the program does.
    QImage Picture(const QString &key) const {
        QImage image = pieces_.value(View(key)).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (line[x] == kKey)
                    line[x] = 0;
            }
        }
        return image;
    }
    QImage Named(const QString &file) const { return pieces_.value(file); }

    QPoint Place(const QString &prefix, int parentWidth, int width) const {
        const QString pos = View(prefix + QStringLiteral(".pos"));
        if (!pos.isEmpty())
            return {pos.section(QLatin1Char(','), 0, 0).toInt(), pos.section(QLatin1Char(','), 1, 1).toInt()};
        if (View(prefix + QStringLiteral(".align")) == QStringLiteral("right"))
            return {parentWidth - width - Int(prefix + QStringLiteral(".right")),
                    Int(prefix + QStringLiteral(".top"))};
        return {Int(prefix + QStringLiteral(".left")), Int(prefix + QStringLiteral(".top"))};
    }

    void Button(QPainter &p, const QString &prefix, QPoint origin, int parentWidth, bool hot = false) const {
        const QImage image =
            Picture(prefix + (hot ? QStringLiteral(".rollover") : QStringLiteral(".normal")));
        p.drawImage(origin + Place(prefix, parentWidth, image.width()), image);
    }

    // A strip: start piece, stretched middle, end piece, along x (horizontal) or y.
    void Strip(QPainter &p, QRect area, const QString &start, const QString &middle, const QString &end,
               bool horizontal) const {
        const QImage a = Picture(start + QStringLiteral(".bitmap"));
        const QImage m = Picture(middle + QStringLiteral(".bitmap"));
        const QImage b = Picture(end + QStringLiteral(".bitmap"));
        if (horizontal) {
            p.drawImage(area.topLeft(), a);
            p.drawImage(QRect(area.left() + a.width(), area.top(), area.width() - a.width() - b.width(),
                              area.height()),
                        m);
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

    QImage Player() const {
        QImage player = Picture(QStringLiteral("player.background.bitmap"));
        QPainter p(&player);
        for (const char *prefix :
             {"player.prev", "player.play", "player.stop", "player.next", "player.repeat", "player.shuffle",
              "player.playlist", "player.mute", "player.minimise", "player.close"})
            Button(p, QString::fromLatin1(prefix), QPoint(), player.width(),
                   QByteArray(prefix) == "player.play");
        p.drawImage(Place(QStringLiteral("player.volume.background"), 0, 0),
                    Picture(QStringLiteral("player.volume.background.bitmap")));
        p.drawImage(Place(QStringLiteral("player.volume.slider"), 0, 0),
                    Picture(QStringLiteral("player.volume.slider.bitmap")));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(0xE8, 0xEE, 0xF4));
        p.drawText(
            QRect(Place(QStringLiteral("player.info"), 0, 0),
                  QSize(Int(QStringLiteral("player.info.width")), Int(QStringLiteral("player.info.height")))),
            Qt::AlignVCenter, QStringLiteral("Morning Song - The Quiet Hours"));
        font.setBold(false);
        font.setPixelSize(11);
        p.setFont(font);
        p.setPen(QColor(0x7D, 0x8B, 0x99));
        p.drawText(
            QRect(Place(QStringLiteral("player.time"), 0, 0),
                  QSize(Int(QStringLiteral("player.time.width")), Int(QStringLiteral("player.time.height")))),
            Qt::AlignVCenter, QStringLiteral("01:42"));
        return player;
    }

private:
    const QHash<QString, QImage> &pieces_;
    const QHash<QString, QString> &view_;
};

} // namespace

QHash<QString, QString> ReadViewTable(const QString &path) {
    QHash<QString, QString> table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString text = QString::fromLatin1(line).remove(QLatin1Char('\r'));
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        if (equals > 0 && !table.contains(text.left(equals).toLower()))
            table.insert(text.left(equals).toLower(), text.mid(equals + 1));
    }
    return table;
}

QImage MockWindows(const QHash<QString, QImage> &pieces, const QHash<QString, QString> &view) {
    const Assembler assembler(pieces, view);
    const QImage main = assembler.MainWindow();
    const QImage player = assembler.Player();
    constexpr int margin = 24;
    QImage page(main.width() + player.width() + 3 * margin, main.height() + 2 * margin, QImage::Format_RGB32);
    page.fill(QColor(0x8A, 0x96, 0xA3));
    QPainter p(&page);
    p.drawImage(QPoint(margin, margin), main);
    p.drawImage(QPoint(main.width() + 2 * margin, margin), player);
    return page;
}
