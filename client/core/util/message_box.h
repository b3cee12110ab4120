#pragma once

#include "core/util/prompts.h"

#include <QString>
#include <functional>

// Arguments of messages (names, paths, replies) are cut to this many characters per line,
// the middle left out, so that no message runs off the screen.
constexpr int kMessageArgumentChars = 72;

// A message text formatted with the first argument, or with both when the second is
// not empty (FormatText rules); long arguments elided in the middle.
QString FormatMessage(const QString &text, const QString &first, const QString &second = {});

// Shows the text-table message `key` (with its continuations) formatted with the first
// argument, or with both when the second is not empty.
MessageResult ShowMessageByKey(const QString &key, MessageKind kind, MessageButtons buttons,
                               const QString &first = {}, const QString &second = {});

// The same for a question whose safe answer is No: Enter answers No (a replace question).
MessageResult AskByKeyDefaultNo(const QString &key, MessageKind kind, MessageButtons buttons,
                                const QString &first = {}, const QString &second = {});

// Shows a fixed text that is not in the text table.
void ShowPlainMessage(const QString &text);

// Called when one of the program's files is missing: "missingfile" before the main window
// exists, a plain message afterwards (and whenever the text table itself is missing).
// A fatal report then runs the fatal handler (the exit routine).
void ReportMissingFile(const QString &path, bool fatal);
void SetMainWindowExists(bool exists);
// What a fatal report runs (the exit routine); by default the process ends with status 1.
void SetFatalHandler(std::function<void()> handler);
