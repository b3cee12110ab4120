#include "portal_pages.h"

#include "http_text.h"
#include "storage_names.h"

#include <algorithm>
#include <cstdio>

namespace {

// The client shows these pages in its help panel, about 320 pixels wide: nothing has a fixed
// width, and long names break anywhere rather than widen the page.
constexpr const char *kStyle = R"(
body { margin: 0; background: #FFFFFF; color: #1B1F24; font: 10pt "DejaVu Sans", sans-serif;
       overflow-wrap: anywhere; }
header { background: #1F2A36; border-top: 1px solid #2C3A4A; color: #E8EEF4; padding: 8px 12px;
         display: flex; flex-wrap: wrap; gap: 4px 12px; align-items: center; justify-content: space-between; }
header nav { display: flex; flex-wrap: wrap; gap: 4px 12px; }
header .name { font-size: 11pt; font-weight: 600; }
header a { color: #E8EEF4; text-decoration: none; }
header a:hover { color: #5A9BF2; }
main { padding: 12px; }
h1 { font-size: 11pt; font-weight: 600; margin: 0 0 12px; }
h2 { font-size: 10pt; font-weight: 600; margin: 16px 0 6px; }
a { color: #2F80ED; }
a:hover { color: #5A9BF2; }
a:active { color: #1F66C9; }
.secondary { color: #5B6570; }
ul.entries { list-style: none; margin: 0; padding: 0; border-top: 1px solid #2F80ED; }
ul.entries li { padding: 4px 6px; }
ul.entries li:nth-child(even) { background: #F6F8FA; }
ul.entries .details { display: block; color: #5B6570; font-size: 9pt; }
form label { display: block; margin: 8px 0 2px; }
input[type=text], input[type=password] { width: 100%; max-width: 220px; box-sizing: border-box; padding: 3px;
                                         border: 1px solid #5B6570; }
input:focus { outline: 2px solid #2F80ED; }
button { margin-top: 10px; background: #2F80ED; color: #FFFFFF; border: 0; padding: 5px 16px;
         border-radius: 3px; font: inherit; }
button:hover { background: #5A9BF2; }
button:active { background: #1F66C9; }
)";

// These texts go into the page unescaped, so they must be valid as HTML.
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

// The shared folder at the top of the home folder goes by the name the client gives it.
std::string ShownName(PortalLanguage language, std::string_view folder, std::string_view name) {
    // An empty folder means the home folder. A folder of the same name deeper down keeps its
    // stored name.
    if (folder.empty() && name == kSharedFolderName)
        return language == PortalLanguage::Swedish ? "Min delade mapp" : "My shared folder";
    return std::string(name);
}

// "a/b/c" below the home as "/a/b/c", each part as the list of its folder shows it.
std::string ShownPath(PortalLanguage language, std::string_view folder) {
    std::string shown;
    std::string_view parent;
    while (!folder.empty()) {
        const auto slash = folder.find('/');
        const std::string_view part = folder.substr(0, slash);
        shown += "/" + ShownName(language, parent, part);
        // Only the part just before is kept, not the whole path, because ShownName merely asks
        // whether the parent is empty. That holds for the first part alone.
        parent = part;
        // The test for npos is needed: npos + 1 wraps to 0, so the last part would be taken again
        // and again without end.
        folder = slash == std::string_view::npos ? std::string_view() : folder.substr(slash + 1);
    }
    return shown;
}

std::string SizeText(std::uint64_t size) {
    if (size < 1024)
        return std::to_string(size) + " B";
    const char *units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(size) / 1024;
    int unit = 0;
    // 5242880 bytes start as 5120 KB and become "5.0 MB" after one more division. The limit on
    // unit keeps the index inside the table, so larger sizes stay in TB.
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    // Room enough: the largest 64-bit size prints as "16777216.0 TB", 13 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

} // namespace

// contentHtml must be finished markup, while title and account are plain text and are escaped
// here. Escaping them in the caller as well would make the entities visible.
std::string PortalPage(PortalLanguage language, std::string_view title, std::string_view contentHtml,
                       std::string_view account) {
    const FrameTexts texts = FrameTextsOf(language);
    const std::string tag = LanguageTag(language);
    std::string page = "<!DOCTYPE html>\n<html lang=\"" + tag +
                       "\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                       HtmlEscape(title) + " - Quorix</title>\n<style>" + kStyle +
                       "</style>\n</head>\n<body>\n";
    page += "<header><span class=\"name\">Quorix</span><nav>";
    // An empty account means nobody is signed in, so the header has only the help link.
    if (!account.empty())
        page += "<span>" + std::string(texts.signedInAs) + " <a href=\"/storage/\">" + HtmlEscape(account) +
                "</a></span><a href=\"/logout\">" + texts.signOut + "</a>";
    page += "<a href=\"/help/" + tag + "/online\">" + texts.help + "</a></nav></header>\n<main>\n<h1>" +
            HtmlEscape(title) + "</h1>\n";
    page += contentHtml;
    page += "\n</main>\n</body>\n</html>\n";
    return page;
}

std::string StoragePage(PortalLanguage language, std::string_view account, std::string_view folder,
                        const std::vector<StorageEntry> &entries) {
    const bool swedish = language == PortalLanguage::Swedish;
    // Ends in a slash because entry names are appended directly: "docs" gives "/storage/docs/",
    // and the home folder gives "/storage/".
    const std::string base = "/storage/" + (folder.empty() ? std::string() : PercentEncodePath(folder) + "/");
    std::string content;
    if (!folder.empty()) {
        const auto slash = folder.rfind('/');
        // From "docs" the link goes up to "/storage/", as there is no slash to cut at; from
        // "docs/old" it goes to "/storage/docs/".
        const std::string parent = slash == std::string_view::npos
                                       ? std::string()
                                       : PercentEncodePath(folder.substr(0, slash)) + "/";
        content += "<p class=\"secondary\">" + HtmlEscape(ShownPath(language, folder)) + "</p>\n" +
                   "<p><a href=\"/storage/" + parent + "\">" + (swedish ? "Upp en nivå" : "Up one level") +
                   "</a></p>\n";
    }
    if (entries.empty()) {
        content += std::string("<p>") + (swedish ? "Mappen är tom." : "This folder is empty.") + "</p>\n";
        return PortalPage(language, swedish ? "Lagring" : "Storage", content, account);
    }
    struct Row {
        std::string shown;
        // Points into the caller's vector, which outlives the rows. Sorting moves the pointers and
        // leaves the entries in place.
        const StorageEntry *entry;
    };
    std::vector<Row> rows;
    for (const auto &entry : entries)
        rows.push_back({ShownName(language, folder, entry.name), &entry});
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        // Folders come before files; within each kind the shown names decide, so the shared folder
        // stands where its translated name belongs. The comparison is by bytes, which puts "Zoo"
        // before "apple".
        return a.entry->folder != b.entry->folder ? a.entry->folder : a.shown < b.shown;
    });
    content += "<ul class=\"entries\">\n";
    for (const auto &[shown, entry] : rows) {
        // Built from the stored name, since the shown one may be a translation that no entry has.
        const std::string link = base + PercentEncodePath(entry->name) + (entry->folder ? "/" : "");
        std::string details = entry->folder ? std::string() : SizeText(entry->size);
        // The comma is added only after a size: a file may show "1.5 KB, " and its time, a folder
        // the time alone.
        if (!entry->modified.empty())
            details += (details.empty() ? "" : ", ") + entry->modified;
        // The link is percent-encoded for the address and then escaped for the attribute; the two
        // steps serve different syntaxes. The download attribute asks the browser to save a file
        // instead of showing it.
        content += "<li><a href=\"" + HtmlEscape(link) + "\"" + (entry->folder ? "" : " download") + ">" +
                   HtmlEscape(shown) + (entry->folder ? "/" : "") + "</a><span class=\"details\">" +
                   HtmlEscape(details) + "</span></li>\n";
    }
    content += "</ul>\n";
    return PortalPage(language, swedish ? "Lagring" : "Storage", content, account);
}

// The wording leaves open whether the name or the password was wrong, as the function is told
// neither.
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

// Separate from RefusalPage because the reason is where the form came from, so the text says
// nothing about the name or password.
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

// Takes no sign-in address, so the text sends the reader to the help, which the header links to.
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

std::string SignOutPage(PortalLanguage language) {
    const bool swedish = language == PortalLanguage::Swedish;
    const std::string content =
        std::string("<form id=\"signout\" method=\"post\" action=\"/logout\">\n<p>") +
        (swedish ? "Logga ut från webbportalen:" : "Sign out of the web portal:") +
        " <button type=\"submit\">" + (swedish ? "Logga ut" : "Sign out") +
        "</button></p>\n</form>\n<script>document.getElementById(\"signout\").submit();</script>\n";
    return PortalPage(language, swedish ? "Logga ut" : "Sign out", content);
}

std::string MessagePage(PortalLanguage language, std::string_view title, std::string_view text) {
    // The text is escaped here because it becomes part of the content; the title is left to
    // PortalPage, which would otherwise escape it twice.
    return PortalPage(language, title, "<p>" + HtmlEscape(text) + "</p>\n");
}
