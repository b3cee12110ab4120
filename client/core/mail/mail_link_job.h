#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class FileUploads;
class StorageSession;

// One file whose link request went to the server, with the server's answer: only a 2xx
// reply means that the mail went out.
struct MailLinkNotice {
    QString recipientLines;
    QString fileName;
    QString reply; // the server's reply line (empty when none came)
    int code = 0;  // its status code; 0 when none came
    bool Sent() const { return code / 100 == 2; }
};

struct MailLinkOutcome {
    QList<MailLinkNotice> sent; // in the order of the names given
    QStringList skipped;        // names no command was sent for (they cannot stand in one)
    QString skipReasonKey;      // text key of why they were skipped
};

// Sends mail links: the message goes up as ".mail_message" in the home folder, then one
// MAILALINK per selected file. The caller has run the quota check and the dialog.
class MailLinkJob {
public:
    MailLinkJob(StorageSession &session, FileUploads &uploads);

    // `recipients` cleaned and accepted, `message` converted (both as the dialog leaves
    // them); `fileNames` the selected rows' names in list order. Recipients that are not
    // accepted send nothing.
    MailLinkOutcome SendLinks(const QString &recipients, const QString &message,
                              const QStringList &fileNames);

private:
    StorageSession &session_;
    FileUploads &uploads_;
};
