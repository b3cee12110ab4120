/*
 * Serves texts and layout values from two files that are loaded on demand. Each lookup goes
 * through one helper that loads the table if needed, finds the key and fills in the product name.
 * Message texts and numbers are built on top of these lookups. The tables are plain globals
 * without a lock.
 */
#include "core/util/tables.h"

#include "core/util/key_table.h"
#include "core/util/log.h"
#include "core/util/message_box.h"
#include "core/util/process_services.h"

#include <QFileInfo>
#include <optional>

namespace {

struct LoadedTable {
    // Empty until the first lookup; an engaged but empty table means that loading was tried and
    // gave nothing.
    std::optional<KeyTable> table;
};

LoadedTable textTable;
LoadedTable viewTable;

const KeyTable &Loaded(LoadedTable &slot, const char *relativePath) {
    if (!slot.table) {
        // Filled before loading, so a lookup made while the missing file is being reported finds
        // an empty table instead of loading and reporting again. Later lookups don't repeat the
        // report either.
        slot.table.emplace();
        const QString path = ProgramFolder() + QLatin1String(relativePath);
        if (!QFileInfo::exists(path) || !slot.table->LoadFile(path))
            ReportMissingFile(path, true);
    }
    return *slot.table;
}

QString Lookup(LoadedTable &slot, const char *relativePath, const QString &key, bool warn,
               const char *warning) {
    const QString *value = Loaded(slot, relativePath).Find(key);
    if (!value) {
        if (warn)
            Log(QString::fromLatin1(warning).arg(key, QLatin1String(relativePath)));
        return {};
    }
    // Works on a copy, so the table keeps its placeholders.
    QString result = *value;
    result.replace(QStringLiteral("$APPNAME"), QLatin1String(kProductName));
    return result;
}

} // namespace

QString GetText(const QString &key, bool warn) {
    return Lookup(textTable, kTextTableName, key, warn, "Value \"%1\" not found in %2");
}

QString GetLocalizedText(const QString &key) {
    return GetText(key).replace(QStringLiteral("%LANG"), GetText(QStringLiteral("help.language")));
}

QString GetMessageText(const QString &key) {
    QString text = GetText(key);
    for (int n = 0; n <= 5; ++n) {
        // Continuations are optional, so a missing one isn't logged. Gaps don't end the loop: with
        // only .text0 and .text2 present, both are joined.
        const QString more = GetText(key + QStringLiteral(".text") + QString::number(n), false);
        if (!more.isEmpty())
            text += QLatin1Char(' ') + more;
    }
    // The file holds a backslash and the letter n as two characters, since a real line break would
    // end the entry.
    text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    // Blanks and control characters at both ends go.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString GetView(const QString &key, bool warn) {
    return Lookup(viewTable, kViewTableName, key, warn, "Can't find \"%1\" in %2");
}

namespace {
// "$1F" gives 31 and "31" gives 31; "1F" without the sign, or an empty text, gives nothing.
std::optional<int> ViewNumber(const QString &value) {
    bool ok = false;
    int number = 0;
    if (value.startsWith(QLatin1Char('$')))
        number = value.mid(1).toInt(&ok, 16);
    else
        number = value.toInt(&ok, 10);
    return ok ? std::optional<int>(number) : std::nullopt;
}
} // namespace

int GetViewInt(const QString &key) {
    // A missing key arrives as an empty text, so it is logged as not found and again as not an
    // integer.
    const std::optional<int> number = ViewNumber(GetView(key));
    if (!number) {
        Log(QStringLiteral("GetView( ") + key + QStringLiteral("): not an integer value"));
        return 0;
    }
    return *number;
}

bool HasView(const QString &key) {
    // A key with an empty value counts as absent.
    return !GetView(key, false).isEmpty();
}

int GetViewIntOr(const QString &key, int fallback) {
    const QString value = GetView(key);
    // The fallback covers only missing or empty values; a malformed number gives 0.
    if (value.isEmpty())
        return fallback;
    const std::optional<int> number = ViewNumber(value);
    if (!number) {
        Log(QStringLiteral("GetView( ") + key + QStringLiteral("): not an integer value"));
        return 0;
    }
    return *number;
}

void ReloadTables() {
    textTable.table.reset();
    viewTable.table.reset();
}
