#pragma once

#include <QString>
#include <functional>

// Small path and text helpers shared across the client. Remote paths use "/".

QString LastPathPart(const QString &path);                       // after the last "/"; all when none
QString FolderPart(const QString &path);                         // up to and including the last "/"
QString StripPrefix(const QString &prefix, const QString &text); // exact case
QString ParentPath(const QString &path);                         // before the last "/"; empty when none
QString TextAfter(const QString &marker, const QString &text);   // ignoring case; empty when absent
QString TextBefore(const QString &marker, const QString &text);  // ignoring case; all when absent
QString TextBetween(const QString &start, const QString &end, const QString &text);

// The text when it fits `width`; else the longest beginning plus "..." that fits, or "..."
// alone. `measure` gives a text's width (the window passes its font metrics).
QString FitText(const QString &text, const std::function<int(const QString &)> &measure, int width);

// Each word of the text (a run without blanks) that is longer than `maxChars` keeps its
// beginning and its end around "..." in the middle: a long name or path keeps what tells it
// apart (the start of the path, the end of the name), and fits on the screen; sentences, which
// a dialog can break at their blanks, stay whole.
QString ElideMiddle(const QString &text, int maxChars);

bool IsDigit(QChar c);
bool IsMp3Name(const QString &name);

// Every "//" replaced by "/" (remote paths handed to the FTP component).
QString CollapseSlashes(const QString &path);

// Creates the folder and every missing parent; false (with the reason in `error`) when it
// cannot be created or exists already.
bool ForceLocalFolder(const QString &folder, QString *error);
