#include "core/util/key_table.h"

#include <QFile>

KeyTable KeyTable::FromText(const QString &text) {
    KeyTable table;
    table.AddText(text);
    return table;
}

bool KeyTable::LoadFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    AddText(QString::fromUtf8(file.readAll()));
    return true;
}

void KeyTable::AddText(const QString &text) {
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        qsizetype lineEnd = end;
        if (lineEnd > start && text.at(lineEnd - 1) == QLatin1Char('\r'))
            --lineEnd;
        const QStringView line = QStringView(text).mid(start, lineEnd - start);
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0)
            Add(line.left(equals).toString(), line.mid(equals + 1).toString());
        start = end + 1;
    }
}

void KeyTable::Add(const QString &name, const QString &value) {
    const QString key = name.toLower();
    if (!values_.contains(key))
        values_.insert(key, value);
}

void KeyTable::AddDefaults(const KeyTable &defaults) {
    for (auto it = defaults.values_.constBegin(); it != defaults.values_.constEnd(); ++it)
        Add(it.key(), it.value());
}

// The pointer leads into the hash itself, so it must not be kept past a further load or the
// table's end.
const QString *KeyTable::Find(const QString &name) const {
    const auto it = values_.constFind(name.toLower());
    return it == values_.constEnd() ? nullptr : &it.value();
}
