#pragma once

#include <QString>

// The rule for the passwords that open shared folders: 5 to 12 characters, each a letter,
// a digit, "-", "." or "_".
inline constexpr int kSharingPasswordMinLength = 5;
inline constexpr int kSharingPasswordMaxLength = 12;

// The message key that refuses `password` ("sharedpasstooshort" for a wrong length,
// "sharedpassinvalid" for another character); empty when the password is allowed.
QString SharingPasswordProblem(const QString &password);

// Shows the refusal of `password`, if any (error, OK); true when the password is allowed.
bool AcceptSharingPassword(const QString &password);
