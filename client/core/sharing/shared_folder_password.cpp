/*
 * Runs the password change as a loop of asking, checking, sending and telling. Only an empty
 * answer or the server's code 200 leaves it; every other outcome leads back to the prompt.
 */
#include "core/sharing/shared_folder_password.h"

#include "core/session/storage_session.h"
#include "core/sharing/sharing_password.h"
#include "core/util/message_box.h"
#include "core/util/tables.h"

void ChangeSharedFolderPassword(StorageSession &session) {
    TextRequest request;
    request.caption = GetText(QStringLiteral("changeSharedPassword.caption"));
    request.prompt = GetText(QStringLiteral("changeSharedPassword.prompt"));
    request.secret = true;
    for (;;) {
        // A closed prompt gives no value and is treated like an empty answer.
        const QString password = CurrentPrompts().AskText(request).value_or(QString());
        if (password.isEmpty())
            return;
        if (!AcceptSharingPassword(password))
            continue;
        // Name and password travel as one argument, as in "anna abc12". The password rule allows
        // no space, so the last space is the one that separates them.
        const int code = session
                             .SendSiteCommand(QStringLiteral("SHAREPASS"),
                                              session.UserName() + QLatin1Char(' ') + password)
                             .code;
        if (code == 200) {
            ShowMessageByKey(QStringLiteral("sharedpasschanged"), MessageKind::Information,
                             MessageButtons::Ok);
            return;
        }
        ShowMessageByKey(code == 201 ? QStringLiteral("sharedpassissame")
                                     : QStringLiteral("changesharedpassfailed"),
                         MessageKind::Error, MessageButtons::Ok);
    }
}
