#include "core/util/message_box.h"

#include "core/util/log.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"
#include "core/util/text_utils.h"

#include <cstdlib>

namespace {

bool mainWindowExists = false;
std::function<void()> fatalHandler;

} // namespace

QString FormatMessage(const QString &text, const QString &first, const QString &second) {
    const QString shownFirst = ElideMiddle(first, kMessageArgumentChars);
    return second.isEmpty() ? FormatText(text, {shownFirst})
                            : FormatText(text, {shownFirst, ElideMiddle(second, kMessageArgumentChars)});
}

namespace {

MessageResult ShowKeyed(const QString &key, MessageKind kind, MessageButtons buttons, const QString &first,
                        const QString &second, std::optional<MessageResult> preferred) {
    MessageRequest request;
    request.key = key;
    request.kind = kind;
    request.buttons = buttons;
    request.preferred = preferred;
    request.text = FormatMessage(GetMessageText(key), first, second);
    return CurrentPrompts().ShowMessage(request);
}

} // namespace

MessageResult ShowMessageByKey(const QString &key, MessageKind kind, MessageButtons buttons,
                               const QString &first, const QString &second) {
    return ShowKeyed(key, kind, buttons, first, second, std::nullopt);
}

MessageResult AskByKeyDefaultNo(const QString &key, MessageKind kind, MessageButtons buttons,
                                const QString &first, const QString &second) {
    return ShowKeyed(key, kind, buttons, first, second, MessageResult::No);
}

void ShowPlainMessage(const QString &text) {
    MessageRequest request;
    request.kind = MessageKind::Information;
    request.buttons = MessageButtons::Ok;
    request.text = text;
    CurrentPrompts().ShowMessage(request);
}

void ReportMissingFile(const QString &path, bool fatal) {
    Log(QStringLiteral("Missing file ") + path);
    // A path ending in the text table's name means the wording would come from the very table that
    // is missing, so no lookup is made.
    const bool tableReadable = !path.endsWith(QLatin1String(kTextTableName));
    const QString keyed = tableReadable ? GetMessageText(QStringLiteral("missingfile")) : QString();
    // An empty lookup also leads to the built-in text, so the user never gets a blank message.
    if (!mainWindowExists && !keyed.isEmpty())
        ShowMessageByKey(QStringLiteral("missingfile"), MessageKind::Error, MessageButtons::Ok, path);
    else
        ShowPlainMessage(QStringLiteral("The file \"") + path +
                         QStringLiteral("\" is missing! Try reinstalling the program."));
    // Tested after the message, so the user learns the reason before the program ends.
    if (!fatal)
        return;
    // Without an installed exit routine the process ends here: asking the event loop to
    // quit would also make every later local event loop return at once.
    if (fatalHandler)
        fatalHandler();
    else
        std::exit(1);
}

void SetMainWindowExists(bool exists) {
    mainWindowExists = exists;
}

// An empty function brings back the default of ending the process.
void SetFatalHandler(std::function<void()> handler) {
    fatalHandler = std::move(handler);
}
