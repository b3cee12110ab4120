#pragma once

#include <QString>

// The rules of mail links: what the dialog accepts and the command line the server gets.

// ";" becomes "," and every blank goes: "a@b.c; d@e.f" gives "a@b.c,d@e.f".
QString CleanRecipients(const QString &typed);
// Line breaks ("\r\n", or "\n" alone) become "<br>".
QString ConvertMailMessage(const QString &typed);
// Checked on the whole text, not per address: not empty, and the first "@" and the first
// "." each stand at the second position or later.
bool PassesAddressCheck(const QString &recipients);
// The cleaned recipients may be sent: they pass the address check, are not the placeholder
// text "mailafile.default", and hold no control character and no pair separator ("\&",
// "\="), which would change the command's fields.
bool AcceptRecipients(const QString &recipients);
// Control characters or a pair separator: the text cannot stand in a MAILALINK field.
bool UnfitForCommandField(const QString &text);

// "MAILALINK <url> username\=...\&password\=...\&filename\=<folder>/<name>\&recepient\=...".
QString MailALinkLine(const QString &url, const QString &userName, const QString &password,
                      const QString &folder, const QString &name, const QString &recipients);
// The recipients one per line, for the "linksent" message.
QString RecipientLines(const QString &recipients);
