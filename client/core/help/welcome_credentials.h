#pragma once

#include <QString>

// The welcome page's sign-in rules: blanks never belong to a user name or password (they are
// removed before signing in), and a password has at least five characters.
inline constexpr int kMinimumPasswordLength = 5;

inline QString WithoutBlanks(QString text) {
    return text.remove(QLatin1Char(' '));
}

inline bool CredentialsAcceptable(const QString &userName, const QString &password) {
    return !userName.isEmpty() && password.size() >= kMinimumPasswordLength;
}
