/*
 * Collects one section of an INI text into a hash in a single pass over its lines. The file
 * variant reads the whole file as UTF-8 and hands it to the text variant.
 */
#include "core/util/ini_section.h"

#include <QFile>

QHash<QString, QString> ReadIniSection(const QString &text, const QString &section) {
    QHash<QString, QString> values;
    bool inSection = section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Set anew at each header, so a section that appears twice contributes both parts.
            inSection = line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inSection || equals < 0 || line.startsWith(QLatin1Char(';')))
            continue;
        const QString name = line.left(equals).trimmed().toLower();
        QString value = line.mid(equals + 1).trimmed();
        // The size check keeps a lone quote from serving as both opening and closing one; only the
        // outer pair goes.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        if (!values.contains(name))
            values.insert(name, value);
    }
    return values;
}

QHash<QString, QString> ReadIniFileSection(const QString &path, const QString &section, bool *readable) {
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    // Tells an unreadable file from an empty section, as both give an empty hash.
    if (readable)
        *readable = opened;
    if (!opened)
        return {};
    return ReadIniSection(QString::fromUtf8(file.readAll()), section);
}
