#pragma once

struct MailLinkOutcome;

// Tells the user what became of each link: "linksent" for a file whose mail the server
// sent, "linknotsent" with the server's reason for one it did not send, and one
// "linkskipped" with the reason for the files no request could be made for.
void ReportMailLinks(const MailLinkOutcome &outcome);
