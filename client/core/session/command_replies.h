#pragma once

#include <QString>
#include <QStringList>

// Reading the replies of the server's commands, and keeping secrets out of the log.

// Word n (1 = the status code) of a reply, the line cut at blanks; empty when missing.
QString ReplyWord(const QString &reply, int n);
// Word n as an integer; `missing` when absent or not an integer.
qint64 ReplyNumber(const QString &reply, int n, qint64 missing);

// The folder between the first and second double quote of a PWD reply; empty without.
QString FolderFromPwdReply(const QString &reply);
// "kompis " (with the blank) in the sign-in reply marks a buddy session.
bool IsBuddyReply(const QString &reply);
// GETSHARED: the "\&"-separated names after "200 "; nothing for any other code.
QStringList SharedNamesFromReply(int code, const QString &reply);
// CHKMAIL: word 2 equal to 1 means new mail.
bool NewMailFromReply(const QString &reply);

// A command line or reply as it may be logged: passwords replaced by "****".
QString MaskSecrets(const QString &line);
