/*
 * Picks words, numbers, a quoted folder or a list of names out of a server reply, and hides
 * passwords in lines bound for the log. These are string functions that keep no state between
 * calls; a missing or unreadable part gives an empty result or the caller's fallback.
 */
#include "core/session/command_replies.h"

#include <QRegularExpression>

QString ReplyWord(const QString &reply, int n) {
    // Empty parts are kept, so two blanks in a row enclose an empty word: in "200  5" the 5 is
    // word 3.
    const QStringList words = reply.split(QLatin1Char(' '));
    return n >= 1 && n <= words.size() ? words.at(n - 1) : QString();
}

qint64 ReplyNumber(const QString &reply, int n, qint64 missing) {
    bool ok = false;
    const qint64 value = ReplyWord(reply, n).toLongLong(&ok);
    return ok ? value : missing;
}

QString FolderFromPwdReply(const QString &reply) {
    const qsizetype first = reply.indexOf(QLatin1Char('"'));
    if (first < 0)
        return {};
    const qsizetype second = reply.indexOf(QLatin1Char('"'), first + 1);
    if (second < 0)
        return {};
    return reply.mid(first + 1, second - first - 1);
}

bool IsBuddyReply(const QString &reply) {
    return reply.contains(QStringLiteral("kompis "));
}

QStringList SharedNamesFromReply(int code, const QString &reply) {
    if (code != 200)
        return {};
    // "200 a\&b" gives "a" and "b". With nothing after the code the list holds one empty name.
    return reply.mid(4).split(QStringLiteral("\\&"));
}

bool NewMailFromReply(const QString &reply) {
    return ReplyNumber(reply, 2, 0) == 1;
}

QString MaskSecrets(const QString &line) {
    // Each rule keeps the command and replaces the secret argument.
    static const QRegularExpression rules[] = {
        QRegularExpression(QStringLiteral(R"(^(PASS )(.*)$)"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral(R"(^(SITE SHAREPASS \S+ )(.*)$)"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral(R"(^(SITE SETFOLDERPASS )(\S+))"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    QString masked = line;
    for (const QRegularExpression &rule : rules) {
        const QRegularExpressionMatch match = rule.match(masked);
        // Each rule is anchored at the start of the line, so at most one fits and the first hit
        // ends the work. Group 2 is the secret.
        if (match.hasMatch()) {
            masked.replace(match.capturedStart(2), match.capturedLength(2), QStringLiteral("****"));
            return masked;
        }
    }
    // MAILALINK carries the account password as one of its pairs; a reply that repeats the
    // command (an error naming it) carries it as well.
    static const QRegularExpression mailPassword(QStringLiteral(R"((password\\=)(.*?)(\\&|$))"),
                                                 QRegularExpression::CaseInsensitiveOption);
    for (qsizetype from = 0;;) {
        const QRegularExpressionMatch match = mailPassword.match(masked, from);
        if (!match.hasMatch())
            break;
        masked.replace(match.capturedStart(2), match.capturedLength(2), QStringLiteral("****"));
        // Continues behind the four asterisks, so each round moves forward even when the password
        // was empty, and several pairs in one line are all masked.
        from = match.capturedStart(2) + 4;
    }
    return masked;
}
