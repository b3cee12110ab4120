#pragma once

#include <QString>

// The text table (data/z2/strings.txt) and the view table (data/z2/view.txt) of the
// program folder, each loaded on its first lookup and kept for the process. A missing
// file is reported as fatal (ReportMissingFile); its lookups then give empty texts.

inline constexpr const char *kTextTableName = "data/z2/strings.txt";
inline constexpr const char *kViewTableName = "data/z2/view.txt";
inline constexpr const char *kProductName = "Quorix";

QString GetText(const QString &key, bool warn = true);
// GetText with every "%LANG" replaced by the text "help.language".
QString GetLocalizedText(const QString &key);
// The key's text joined with its continuations key.text0 .. key.text5 (one blank
// between), "\n" turned into line breaks, trimmed.
QString GetMessageText(const QString &key);

QString GetView(const QString &key, bool warn = true);
// Decimal, or hexadecimal after "$"; anything else logs and gives 0.
int GetViewInt(const QString &key);
bool HasView(const QString &key);
int GetViewIntOr(const QString &key, int fallback);

// Forgets both loaded tables; the next lookup loads them again (tests switch folders).
void ReloadTables();
