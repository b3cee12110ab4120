#pragma once

#include <QHash>
#include <QString>

// One "name=value" file: the name is the text before the first "=", the value everything
// after it, unchanged. Names are compared without letter case; the first line of a name
// counts; lines without "=" are never matched.
class KeyTable {
public:
    static KeyTable FromText(const QString &text);
    // False when the file cannot be read.
    bool LoadFile(const QString &path);

    // The value; nothing when the name is missing.
    const QString *Find(const QString &name) const;
    bool IsEmpty() const { return values_.isEmpty(); }

    // Adds one entry unless the table has the name already (the first one counts).
    void Add(const QString &name, const QString &value);
    // Adds the entries of `defaults` whose names this table lacks: its values stay over them.
    void AddDefaults(const KeyTable &defaults);

private:
    void AddText(const QString &text);
    QHash<QString, QString> values_; // keyed by the lower-cased name
};
