/*
 * Checks a sharing password in two steps, length before characters, and turns the first problem
 * into a message for the user.
 */
#include "core/sharing/sharing_password.h"

#include "core/util/message_box.h"

#include <algorithm>

namespace {

bool AllowedCharacter(QChar c) {
    return c.isLetter() || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.') ||
           c == QLatin1Char('_');
}

} // namespace

QString SharingPasswordProblem(const QString &password) {
    // Too long gives the same key as too short. "a b" is reported for its length of 3, not for its
    // blank.
    if (password.size() < kSharingPasswordMinLength || password.size() > kSharingPasswordMaxLength)
        return QStringLiteral("sharedpasstooshort");
    // Letters and digits are judged by Unicode, so "ä" passes too.
    if (!std::all_of(password.begin(), password.end(), AllowedCharacter))
        return QStringLiteral("sharedpassinvalid");
    return {};
}

bool AcceptSharingPassword(const QString &password) {
    const QString problem = SharingPasswordProblem(password);
    if (problem.isEmpty())
        return true;
    ShowMessageByKey(problem, MessageKind::Error, MessageButtons::Ok);
    return false;
}
