/*
 * Cleans and checks what the user typed for a mail link and builds the command line from it. The
 * functions keep no state and call one another only in AcceptRecipients, which combines the
 * address, placeholder and field checks. MailALinkLine checks nothing itself, so a caller has to
 * test every field first.
 */
#include "core/mail/mail_link_rules.h"

#include "core/util/tables.h"

QString CleanRecipients(const QString &typed) {
    QString recipients = typed;
    recipients.replace(u';', u',');
    recipients.remove(u' ');
    return recipients;
}

QString ConvertMailMessage(const QString &typed) {
    QString message = typed;
    // The pair goes first, so it gives one "<br>"; the other order would leave a stray "\r" before
    // it.
    message.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    message.replace(QLatin1String("\n"), QLatin1String("<br>"));
    return message;
}

bool PassesAddressCheck(const QString &recipients) {
    return !recipients.isEmpty() && recipients.indexOf(u'@') >= 1 && recipients.indexOf(u'.') >= 1;
}

bool UnfitForCommandField(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return text.contains(QLatin1String("\\&")) || text.contains(QLatin1String("\\="));
}

bool AcceptRecipients(const QString &recipients) {
    const QString placeholder = GetText(QStringLiteral("mailafile.default"));
    // The placeholder is compared in its cleaned form too, since cleaning may have changed it if
    // it holds blanks or semicolons.
    return PassesAddressCheck(recipients) && recipients != placeholder &&
           recipients != CleanRecipients(placeholder) && !UnfitForCommandField(recipients);
}

QString MailALinkLine(const QString &url, const QString &userName, const QString &password,
                      const QString &folder, const QString &name, const QString &recipients) {
    return QStringLiteral("MAILALINK ") + url + QLatin1Char(' ') + QStringLiteral("username\\=") + userName +
           QStringLiteral("\\&") + QStringLiteral("password\\=") + password + QStringLiteral("\\&") +
           QStringLiteral("filename\\=") + folder + QLatin1Char('/') + name + QStringLiteral("\\&") +
           QStringLiteral("recepient\\=") + recipients;
}

QString RecipientLines(const QString &recipients) {
    QString lines = recipients;
    lines.replace(u',', u'\n');
    return lines;
}
