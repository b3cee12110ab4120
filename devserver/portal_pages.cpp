#include "portal_pages.h"

#include "http_request.h"

#include <cstdio>

namespace {

constexpr const char *kStyle = R"(
body { margin: 0; background: #FFFFFF; color: #1B1F24; font: 10pt "DejaVu Sans", sans-serif; }
header { background: #1F2A36; border-top: 1px solid #2C3A4A; color: #E8EEF4; padding: 8px 16px;
         display: flex; flex-wrap: wrap; gap: 4px 12px; align-items: center; justify-content: space-between; }
header nav { display: flex; flex-wrap: wrap; gap: 4px 12px; }
header .name { font-size: 11pt; font-weight: 600; }
header a { color: #E8EEF4; text-decoration: none; }
header a:hover { color: #5A9BF2; }
main { padding: 14px 16px; }
h1 { font-size: 11pt; font-weight: 600; margin: 0 0 12px; }
h2 { font-size: 10pt; font-weight: 600; margin: 16px 0 6px; }
a { color: #2F80ED; }
a:hover { color: #5A9BF2; }
a:active { color: #1F66C9; }
.secondary { color: #5B6570; }
table { border-collapse: collapse; width: 100%; }
th { text-align: left; font-weight: 600; padding: 4px 8px; border-bottom: 1px solid #2F80ED; }
td { padding: 4px 8px; }
tr:nth-child(even) td { background: #F6F8FA; }
td.size, td.date { color: #5B6570; white-space: nowrap; }
form label { display: block; margin: 8px 0 2px; }
input[type=text], input[type=password] { width: 100%; max-width: 220px; box-sizing: border-box; padding: 3px;
                                         border: 1px solid #5B6570; }
input:focus { outline: 2px solid #2F80ED; }
button { margin-top: 10px; background: #2F80ED; color: #FFFFFF; border: 0; padding: 5px 16px;
         border-radius: 3px; font: inherit; }
button:hover { background: #5A9BF2; }
button:active { background: #1F66C9; }
)";

struct FrameTexts {
    const char *help;
    const char *signOut;
    const char *signedInAs;
};

FrameTexts FrameTextsOf(PortalLanguage language) {
    if (language == PortalLanguage::Swedish)
        return {"Hjälp", "Logga ut", "Inloggad som"};
    return {"Help", "Sign out", "Signed in as"};
}

std::string SizeText(std::uint64_t size) {
    if (size < 1024)
        return std::to_string(size) + " B";
    const char *units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(size) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

} // namespace

std::string PortalPage(PortalLanguage language, std::string_view title, std::string_view contentHtml,
                       std::string_view account) {
    const FrameTexts texts = FrameTextsOf(language);
    const std::string tag = LanguageTag(language);
    std::string page = "<!DOCTYPE html>\n<html lang=\"" + tag +
                       "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlEscape(title) +
                       " - Quorix</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    page += "<header><span class=\"name\">Quorix</span><nav>";
    if (!account.empty())
        page += "<span>" + std::string(texts.signedInAs) + " " + HtmlEscape(account) + "</span>" +
                "<a href=\"/storage/\">" + HtmlEscape(account) + "</a><a href=\"/logout\">" + texts.signOut +
                "</a>";
    page += "<a href=\"/help/" + tag + "/online\">" + texts.help + "</a></nav></header>\n<main>\n<h1>" +
            HtmlEscape(title) + "</h1>\n";
    page += contentHtml;
    page += "\n</main>\n</body>\n</html>\n";
    return page;
}

std::string StoragePage(PortalLanguage language, std::string_view account, std::string_view folder,
                        const std::vector<StorageEntry> &entries) {
    const bool swedish = language == PortalLanguage::Swedish;
    const std::string base = "/storage/" + (folder.empty() ? std::string() : PercentEncodePath(folder) + "/");
    std::string content;
    content += "<p class=\"secondary\">/" + HtmlEscape(account) + (folder.empty() ? "" : "/") +
               HtmlEscape(folder) + "</p>\n";
    if (!folder.empty()) {
        const auto slash = folder.rfind('/');
        const std::string parent = slash == std::string_view::npos
                                       ? std::string()
                                       : PercentEncodePath(folder.substr(0, slash)) + "/";
        content += std::string("<p><a href=\"/storage/") + parent + "\">" +
                   (swedish ? "Upp en nivå" : "Up one level") + "</a></p>\n";
    }
    if (entries.empty()) {
        content += std::string("<p>") + (swedish ? "Mappen är tom." : "This folder is empty.") + "</p>\n";
        return PortalPage(language, swedish ? "Lagring" : "Storage", content, account);
    }
    content += std::string("<table>\n<tr><th>") + (swedish ? "Namn" : "Name") + "</th><th>" +
               (swedish ? "Storlek" : "Size") + "</th><th>" + (swedish ? "Ändrad" : "Modified") +
               "</th></tr>\n";
    for (const auto &entry : entries) {
        const std::string link = base + PercentEncodePath(entry.name) + (entry.folder ? "/" : "");
        content += "<tr><td><a href=\"" + HtmlEscape(link) + "\"" + (entry.folder ? "" : " download") + ">" +
                   HtmlEscape(entry.name) + (entry.folder ? "/" : "") + "</a></td><td class=\"size\">" +
                   (entry.folder ? std::string() : SizeText(entry.size)) + "</td><td class=\"date\">" +
                   HtmlEscape(entry.modified) + "</td></tr>\n";
    }
    content += "</table>\n";
    return PortalPage(language, swedish ? "Lagring" : "Storage", content, account);
}

std::string RefusalPage(PortalLanguage language, std::string_view signInAddress) {
    const bool swedish = language == PortalLanguage::Swedish;
    const std::string content =
        std::string("<p>") +
        (swedish ? "Inloggningen misslyckades: användarnamnet eller lösenordet stämmer inte."
                 : "Sign-in failed: the user name or the password is not right.") +
        "</p>\n<p><a href=\"" + HtmlEscape(signInAddress) + "\">" + (swedish ? "Försök igen" : "Try again") +
        "</a></p>\n";
    return PortalPage(language, swedish ? "Inloggning misslyckades" : "Sign-in failed", content);
}

std::string ForeignSignInPage(PortalLanguage language, std::string_view signInAddress) {
    const bool swedish = language == PortalLanguage::Swedish;
    const std::string content =
        std::string("<p>") +
        (swedish ? "Inloggningen skickades inte från portalens egen sida och togs inte emot."
                 : "This sign-in was not sent from the portal's own page, so it was not accepted.") +
        "</p>\n<p><a href=\"" + HtmlEscape(signInAddress) + "\">" +
        (swedish ? "Logga in här" : "Sign in here") + "</a></p>\n";
    return PortalPage(language, swedish ? "Inloggning nekad" : "Sign-in refused", content);
}

std::string SignedOutPage(PortalLanguage language) {
    const bool swedish = language == PortalLanguage::Swedish;
    const std::string content =
        std::string("<p>") +
        (swedish
             ? "Du är utloggad från webbportalen. Stäng fönstret eller logga in igen från hjälpen."
             : "You are signed out of the web portal. Close this window, or sign in again from the help.") +
        "</p>\n";
    return PortalPage(language, swedish ? "Utloggad" : "Signed out", content);
}

std::string MessagePage(PortalLanguage language, std::string_view title, std::string_view text) {
    return PortalPage(language, title, "<p>" + HtmlEscape(text) + "</p>\n");
}
