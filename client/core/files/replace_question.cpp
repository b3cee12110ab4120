/*
 * Asks the server whether an entry is there, and turns the message box result into an answer where
 * only an explicit yes allows replacing.
 */
#include "core/files/replace_question.h"

#include "core/session/storage_session.h"
#include "core/util/message_box.h"
#include "core/util/text_utils.h"

bool RemoteEntryExists(StorageSession &session, const QString &path) {
    return session.RemoteSize(CollapseSlashes(path)) >= 0;
}

ReplaceAnswer AskReplace(const QString &shownTarget, bool withYesToAll) {
    switch (AskByKeyDefaultNo(QStringLiteral("confirmreplace"), MessageKind::Warning,
                              withYesToAll ? MessageButtons::YesNoYesToAll : MessageButtons::YesNo,
                              shownTarget)) {
    case MessageResult::Yes:
        return ReplaceAnswer::Yes;
    case MessageResult::YesToAll:
        return ReplaceAnswer::YesToAll;
    // Whatever is not a clear yes lands here, so an unexpected result leaves the entry alone.
    default:
        return ReplaceAnswer::No;
    }
}
