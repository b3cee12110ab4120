#include "core/player/playlist.h"

namespace {

// A tag value ends at the next "\"; values the server sends as one line, so a control
// character in one (a broken or hostile reply) becomes a blank rather than a line break
// in the list or the log.
QString TagField(const QString &fields, const QString &key) {
    const qsizetype at = fields.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    const qsizetype start = at + key.size();
    const qsizetype end = fields.indexOf(QLatin1Char('\\'), start);
    QString value = fields.mid(start, end < 0 ? -1 : end - start);
    for (QChar &c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return value.trimmed();
}

QString FileNameOf(const QString &path) {
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype extension = name.indexOf(QStringLiteral(".mp3"), 0, Qt::CaseInsensitive);
    return extension < 0 ? name : name.left(extension);
}

} // namespace

QString DisplayText(const TZpPlaylistItem &item, bool withDuration) {
    QString text = !item.artist.isEmpty() && !item.title.isEmpty()
                       ? QStringLiteral("%1 - %2").arg(item.artist, item.title)
                       : FileNameOf(item.path);
    if (withDuration && item.duration > 0)
        text += QStringLiteral(" (%1)").arg(DurationText(item));
    return text;
}

QString DurationText(const TZpPlaylistItem &item) {
    if (item.duration <= 0)
        return {};
    const int minutes = item.duration / 60 % 60;
    const int seconds = item.duration % 60;
    return QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
}

void ApplyTagReply(TZpPlaylistItem &item, const QString &fields) {
    item.title = TagField(fields, QStringLiteral("title="));
    item.artist = TagField(fields, QStringLiteral("\\&artist="));
    item.album = TagField(fields, QStringLiteral("\\&album="));
    item.year = TagField(fields, QStringLiteral("\\&year="));
    bool number = false;
    const int duration = TagField(fields, QStringLiteral("\\&duration=")).toInt(&number);
    item.duration = number && duration > 0 ? duration : 0;
}
