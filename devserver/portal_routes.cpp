/*
 * Turns one request into one answer: a help or sign-in page, a folder listing, a file download or
 * an error page. Handle decodes the path once, picks the branch by address and method, and wraps
 * the pages that take no POST in a method check. A token in a cookie ties requests together:
 * SignIn opens a session after the password check, later requests are mapped back to an account
 * through it, and Logout ends it. Files are reached through a home jail built anew for each
 * request. Sessions and the accounts' failure counters outlive a request, and those counters are
 * used under the account's mutex.
 */
#include "portal_routes.h"

#include "content_types.h"
#include "home_jail.h"
#include "http_text.h"
#include "password_hash.h"
#include "portal_pages.h"
#include "portal_post_source.h"
#include "portal_sign_in_form.h"
#include "server_log.h"
#include "storage_names.h"

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// What a sign-in form must carry to be accepted. SignIn compares these exactly; the page may be
// left out of the form, the module and the action may not.
constexpr const char *kTargetPage = "/portal/Storage_External";
constexpr const char *kLoginModule = "com.tavrel.hub.LoginModule";
constexpr const char *kVerifyAction = "verify";
// Bounds the memory and the page size of one listing. Entries that are skipped do not count
// towards it; what follows the 5000th listed entry is left out without a notice.
constexpr std::size_t kMaxListedEntries = 5000;

// The segment is copied into the sign-in address given to the pages, so its characters are kept to
// letters, "-" and "_": no quote, slash or percent sign gets through.
bool IsLanguageSegment(std::string_view segment) {
    return !segment.empty() && segment.size() <= 16 &&
           std::all_of(segment.begin(), segment.end(), [](char c) {
               // The cast matters: std::isalpha is undefined for a negative value, which a plain
               // char holding a byte above 0x7F can be.
               return std::isalpha(static_cast<unsigned char>(c)) || c == '-' || c == '_';
           });
}

// "/help/online" or "/help/LANG/online" (the same for "offline"): the page name and the
// language segment; nothing for other paths.
std::optional<std::pair<std::string, std::string>> HelpAddress(std::string_view path) {
    constexpr std::string_view prefix = "/help/";
    if (path.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    path.remove_prefix(prefix.size());
    std::string language;
    // At most one segment is taken off. "/help/sv/online" gives "online" and "sv"; "/help//online"
    // fails on the empty segment; "/help/sv/x/online" leaves "x/online", which is no page name.
    if (const auto slash = path.find('/'); slash != std::string_view::npos) {
        if (!IsLanguageSegment(path.substr(0, slash)))
            return std::nullopt;
        language = std::string(path.substr(0, slash));
        path.remove_prefix(slash + 1);
    }
    if (path != "online" && path != "offline")
        return std::nullopt;
    return std::make_pair(std::string(path), language);
}

// Minutes in UTC, such as "2024-05-01 13:07": 16 characters and the terminator, well within the
// buffer. A file that is gone or cannot be examined gives an empty text, not an error.
std::string ModifiedText(const fs::path &path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    std::tm utc{};
    // The reentrant form, since connections are served on threads of their own and std::gmtime
    // shares one buffer.
    gmtime_r(&info.st_mtime, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc);
    return text;
}

// Used both to set and to clear the cookie: an empty token with Max-Age=0 makes the browser drop
// it. Name and path must be the same in both uses, or the browser would keep the old cookie beside
// the new one. "Path=/" is needed because the cookie is set under /help/ but read under /storage
// too.
std::string SessionCookie(const std::string &token, long maxAge) {
    return std::string(PortalRoutes::kCookieName) + "=" + token +
           "; Path=/; Max-Age=" + std::to_string(maxAge) + "; HttpOnly; SameSite=Strict";
}

// Quotes and controls cannot appear in the plain file name of a download header.
std::string DispositionOf(const std::string &name) {
    std::string plain;
    // Works byte by byte, so a letter of two UTF-8 bytes becomes two underscores: "å.txt" turns
    // into "__.txt". The exact name travels in the filename* part, which browsers that know it
    // prefer.
    for (unsigned char c : name)
        plain.push_back(c < 0x20 || c >= 0x7F || c == '"' || c == '\\' ? '_' : static_cast<char>(c));
    std::string encoded = PercentEncodePath(name);
    // A slash would read as a folder in the suggested name, so none may remain after the encoding.
    std::replace(encoded.begin(), encoded.end(), '/', '_');
    return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + encoded;
}

// A download of the regular file the path names, opened inside the jail; nothing for
// anything else.
std::optional<HttpResponse> Download(const HomeJail &jail, const std::string &virtualPath) {
    // O_NONBLOCK keeps the open of a FIFO without a writer from hanging this thread; the check for
    // a regular file then turns it away. The shared pointer lets copies of the response share one
    // descriptor.
    auto file = std::make_shared<OpenFile>(jail.OpenInside(virtualPath, O_RDONLY | O_NONBLOCK));
    struct stat info {};
    // Type and size are taken from the open descriptor, not from the path, so they describe the
    // very file that is sent even if the name is replaced meanwhile.
    if (file->fd < 0 || ::fstat(file->fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    HttpResponse response;
    response.file = std::move(file);
    response.fileSize = static_cast<std::uint64_t>(info.st_size);
    response.AddHeader("Content-Disposition", DispositionOf(fs::path(virtualPath).filename().string()));
    return response;
}

} // namespace

// Outside the unnamed namespace because the server builds its own refusals with it too.
HttpResponse PageResponse(int status, std::string html) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(html);
    return response;
}

HttpResponse PortalRoutes::Handle(const HttpRequest &request) {
    const auto path = PercentDecode(request.path, false);
    const std::string acceptLanguage = request.Header("accept-language");
    // Checked before any routing: a NUL inside the path would end it early in system calls, so
    // that the name checked and the name opened could differ.
    if (!path || path->find('\0') != std::string::npos)
        return PageResponse(400, MessagePage(ChooseLanguage("", acceptLanguage), "Bad request",
                                             "The address is not well formed."));
    const bool get = request.method == "GET" || request.method == "HEAD";
    // Runs the given answer for GET and HEAD, and otherwise returns 405 without calling it, so no
    // session or file is looked up for a refused method. Branches that also take POST replace its
    // Allow header afterwards.
    auto onlyGet = [&](auto answer) -> HttpResponse {
        if (get)
            return answer();
        HttpResponse refused = PageResponse(405, MessagePage(PortalLanguage::English, "Method not allowed",
                                                             "This address answers GET and HEAD only."));
        refused.AddHeader("Allow", "GET, HEAD");
        return refused;
    };

    if (*path == "/" || *path == "/welcome") {
        return onlyGet([&] {
            HttpResponse response = PageResponse(200, WelcomePage(ChooseLanguage("", acceptLanguage)));
            response.AddHeader("Vary", "Accept-Language");
            return response;
        });
    }
    if (const auto help = HelpAddress(*path)) {
        const PortalLanguage language = ChooseLanguage(help->second, acceptLanguage);
        // Keeps the language segment, so that a sign-in sent from /help/sv/online comes back to
        // that address and its answer is in the same language.
        const std::string onlineAddress =
            help->second.empty() ? std::string("/help/online") : "/help/" + help->second + "/online";
        HttpResponse response;
        if (help->first == "online" && request.method == "POST") {
            response = SignIn(request, language, onlineAddress);
        } else {
            // A signed-in visitor gets the online help without a second sign-in form.
            response = onlyGet([&] {
                return PageResponse(200, help->first == "online" ? OnlineHelpPage(language, onlineAddress,
                                                                                  SessionAccount(request))
                                                                 : OfflineHelpPage(language));
            });
            // For example a PUT. The assignment replaces the whole header list, so it has to come
            // before the headers added below, which it would otherwise wipe out.
            if (response.status == 405 && help->first == "online")
                response.headers = {{"Allow", "GET, HEAD, POST"}};
        }
        response.AddHeader("Content-Language", LanguageTag(language));
        response.AddHeader("Vary", "Accept-Language");
        return response;
    }
    const PortalLanguage language = ChooseLanguage("", acceptLanguage);
    if (*path == "/logout") {
        if (request.method == "POST")
            return Logout(request, language);
        HttpResponse response = onlyGet([&] { return LogoutPage(request, language); });
        if (response.status == 405)
            response.headers = {{"Allow", "GET, HEAD, POST"}};
        return response;
    }
    // The slash in the prefix keeps "/storagex" out. What is passed on is the rest: "" for
    // "/storage", "/a/b" for "/storage/a/b".
    if (*path == "/storage" || path->starts_with("/storage/"))
        return onlyGet([&] {
            return Storage(SessionAccount(request), language,
                           path->substr(std::string_view("/storage").size()));
        });
    if (path->starts_with("/link/"))
        return onlyGet([&] { return MailedFile(path->substr(std::string_view("/link/").size()), language); });
    return PageResponse(404, MessagePage(language, "Not found", "There is no page at this address."));
}

// A mailed link reaches its one file through the owner's home jail, and nothing else: the
// token is looked up whole, and the stored path must still lead to a regular file inside.
HttpResponse PortalRoutes::MailedFile(const std::string &token, PortalLanguage language) {
    const bool swedish = language == PortalLanguage::Swedish;
    // One answer for an unknown token, a missing account, a path that leaves the home and a file
    // that is gone, so the visitor cannot tell these apart.
    auto gone = [&] {
        return PageResponse(404,
                            MessagePage(language, swedish ? "Hittades inte" : "Not found",
                                        swedish ? "Filen finns inte längre, eller så är länken okänd."
                                                : "The file is no longer there, or the link is unknown."));
    };
    const auto target = context_.mailLinks.Find(token);
    const auto account = target ? context_.accounts.Find(target->first) : nullptr;
    if (!account)
        return gone();
    const HomeJail jail(target->first, "", account->home);
    const auto virtualPath = NormalizeVirtualPath(jail.root(), target->second);
    auto response = virtualPath ? Download(jail, *virtualPath) : std::nullopt;
    if (!response)
        return gone();
    // The type follows the file's name here, whereas Storage sends a fixed one. Download has
    // already marked the answer as an attachment.
    response->contentType = ContentTypeOf(fs::path(*virtualPath).filename().string());
    response->AddHeader("X-Content-Type-Options", "nosniff");
    response->AddHeader("Cache-Control", "no-store");
    return *response;
}

std::string PortalRoutes::SessionAccount(const HttpRequest &request) {
    const std::string token = CookieValue(request.Header("cookie"), kCookieName);
    // No cookie and a token without a live session both end as the empty name, so callers have one
    // case to test.
    return token.empty() ? std::string() : sessions_.AccountOf(token).value_or("");
}

bool PortalRoutes::CheckPassword(const std::string &name, const std::vector<std::string> &passwords) {
    const auto account = IsValidAccountName(name) ? context_.accounts.Find(name) : nullptr;
    std::string hash;
    bool usable = false;
    if (account) {
        // The state is copied under the mutex and the lock released before the passwords are
        // verified, so hashing does not hold up others that need this account.
        std::lock_guard lock(account->mutex);
        usable = !account->config.locked && std::chrono::steady_clock::now() >= account->blockedUntil;
        hash = account->config.passwordHash;
    }
    // Covers an invalid or unknown name, a locked account and one still blocked. Even the right
    // password is refused here, and the attempt neither counts as a failure nor lengthens the
    // block.
    if (!usable) {
        for (const std::string &password : passwords) // as many checks as for an account
            context_.accounts.CheckWithoutAccount(password);
        return false;
    }
    const bool right = std::any_of(passwords.begin(), passwords.end(), [&hash](const std::string &password) {
        return VerifyPassword(password, hash);
    });
    // Wrong guesses here count with those of the storage sign-in, so neither side can be
    // used to try passwords faster.
    std::lock_guard lock(account->mutex);
    if (right) {
        account->failuresInRow = 0;
    } else if (++account->failuresInRow >= AccountStore::kFailuresBeforeBlock) {
        account->failuresInRow = 0;
        account->blockedUntil = std::chrono::steady_clock::now() + AccountStore::kBlockTime;
    }
    return right;
}

HttpResponse PortalRoutes::SignIn(const HttpRequest &request, PortalLanguage language,
                                  const std::string &signInAddress) {
    // Before anything is checked: another site's page must not be able to block the account
    // with wrong passwords, nor sign this browser in to an account of its choosing.
    if (IsForeignPost(request))
        return PageResponse(403, ForeignSignInPage(language, signInAddress));
    const std::string contentType = request.Header("content-type");
    const auto form = ParseSignInForm(request.body);
    auto badRequest = [language](const char *text) {
        return PageResponse(400, MessagePage(language, "Bad request", text));
    };
    // A missing type is let through, and the prefix test allows a suffix such as ";
    // charset=UTF-8".
    if (!contentType.empty() && !contentType.starts_with("application/x-www-form-urlencoded"))
        return badRequest("The sign-in form must be sent form-encoded.");
    if (!form)
        return badRequest("The sign-in form is not well formed.");
    // This and the checks around it come before CheckPassword, so a malformed form does not count
    // as a wrong password.
    if (form->module != kLoginModule || form->action != kVerifyAction ||
        (form->targetPage && *form->targetPage != kTargetPage))
        return badRequest("This portal has no such module, action or page.");
    if (!form->userName || form->passwords.empty())
        return badRequest("The sign-in form needs a user name and a password.");
    const std::string &name = *form->userName;
    const bool accepted = CheckPassword(name, form->passwords);
    LogLine("portal sign-in of " + LoggableName(name) + " from " + request.clientAddress + ": " +
            (accepted ? "accepted" : "refused (unknown account or wrong password)"));
    // The same page whatever the reason, so the visitor does not learn whether the account exists,
    // is locked or is blocked.
    if (!accepted)
        return PageResponse(403, RefusalPage(language, signInAddress));

    // A new sign-in ends the session this browser had, whichever account it was for.
    if (const std::string previous = CookieValue(request.Header("cookie"), kCookieName); !previous.empty())
        sessions_.End(previous);
    const std::string token = sessions_.Open(name);
    // No session could be opened. The browser's previous one has already ended by now, so the
    // visitor is signed out.
    if (token.empty())
        return PageResponse(503, MessagePage(language, "Not available", "Please try again in a moment."));
    // The listing of the home is the direct answer to the POST, without a redirect; the new cookie
    // goes out with it.
    HttpResponse response = Storage(name, language, "/");
    response.AddHeader("Set-Cookie", SessionCookie(token, PortalSessions::kLifetime.count()));
    return response;
}

// Only a POST of the portal's own ends the session: a link or an image that another site
// puts in front of the browser must not sign it out.
HttpResponse PortalRoutes::Logout(const HttpRequest &request, PortalLanguage language) {
    if (IsForeignPost(request))
        return PageResponse(403, MessagePage(language, "Not signed out",
                                             "This sign-out was not sent from the portal's own page."));
    const std::string token = CookieValue(request.Header("cookie"), kCookieName);
    if (!token.empty())
        sessions_.End(token);
    HttpResponse response = PageResponse(200, SignedOutPage(language));
    response.AddHeader("Set-Cookie", SessionCookie("", 0));
    return response;
}

// The logout address opened (the client's help panel does so at its sign-out): a visitor with
// a live session gets the form that signs out, which the page sends itself. The session
// cookie comes only with the browser's own or the portal's own requests (SameSite=Strict),
// never with one that another site starts.
HttpResponse PortalRoutes::LogoutPage(const HttpRequest &request, PortalLanguage language) {
    if (!SessionAccount(request).empty())
        return PageResponse(200, SignOutPage(language));
    HttpResponse response = PageResponse(200, SignedOutPage(language));
    response.AddHeader("Set-Cookie", SessionCookie("", 0));
    return response;
}

HttpResponse PortalRoutes::Storage(const std::string &name, PortalLanguage language,
                                   const std::string &pathBelow) {
    const bool swedish = language == PortalLanguage::Swedish;
    const auto account = context_.accounts.Find(name);
    if (!account)
        return PageResponse(403, MessagePage(language, swedish ? "Inte inloggad" : "Not signed in",
                                             swedish ? "Logga in från hjälpsidan för att se dina filer."
                                                     : "Sign in from the help page to see your files."));
    auto refused = [&] {
        return PageResponse(403, MessagePage(language, swedish ? "Ingen åtkomst" : "Not accessible",
                                             swedish ? "Den här sökvägen ligger utanför din lagring."
                                                     : "This path is outside your storage."));
    };
    // "/storage/a/b/" -> "a/b"; an absolute path ("/storage//etc") is never a path below the home.
    std::string below = pathBelow.empty() ? std::string() : pathBelow.substr(1);
    if (below.starts_with("/"))
        return refused();
    // "/storage" and "/storage/" both end up empty here, and "." then stands for the home itself.
    while (below.ends_with("/"))
        below.pop_back();

    const HomeJail jail(name, "", account->home);
    const auto virtualPath = NormalizeVirtualPath(jail.root(), below.empty() ? "." : below);
    // Two hurdles: the path as written must lie inside the home, and below its real target must be
    // reachable within the jail too, which covers links.
    if (!virtualPath || jail.Classify(*virtualPath) != HomeJail::Place::Inside)
        return refused();
    const auto real = jail.Target(*virtualPath);
    if (!real)
        return refused();
    std::error_code ec;
    // The form with an error code does not throw; a name that does not exist is neither folder nor
    // file and falls through to the 404 at the end.
    const auto status = fs::status(*real, ec);
    const std::string folder = jail.AccountRelative(*virtualPath).value_or("");
    if (fs::is_directory(status)) {
        std::vector<StorageEntry> entries;
        // The increment sets the error code anew before the condition tests it, so trouble with
        // one entry's type or size does not end the listing.
        for (fs::directory_iterator it(*real, ec), end;
             !ec && it != end && entries.size() < kMaxListedEntries; it.increment(ec)) {
            const std::string entryName = it->path().filename().string();
            if (IsHiddenName(entryName))
                continue; // the server's own files, which the client never lists either
            const auto target = jail.Target(*virtualPath + "/" + entryName);
            if (!target)
                continue; // a link that leads out of the storage is not shown
            StorageEntry entry;
            entry.name = entryName;
            // Type, size and date are those of the resolved target, so a link within the storage
            // is listed as what it leads to.
            entry.folder = fs::is_directory(*target, ec);
            entry.size = entry.folder ? 0 : fs::file_size(*target, ec);
            entry.modified = ModifiedText(*target);
            entries.push_back(std::move(entry));
        }
        return PageResponse(200, StoragePage(language, name, folder, entries));
    }
    if (fs::is_regular_file(status)) {
        // Opened again through the jail by its virtual path rather than by the resolved one. If
        // the file has changed since the check above, Download returns nothing and the answer is
        // the 404.
        if (auto response = Download(jail, *virtualPath)) {
            // Fixed whatever the name says, so that a stored HTML file is not shown as a page of
            // the portal itself.
            response->contentType = "application/octet-stream";
            return *response;
        }
    }
    return PageResponse(404, MessagePage(language, swedish ? "Hittades inte" : "Not found",
                                         swedish ? "Det finns ingen fil eller mapp med det namnet."
                                                 : "There is no file or folder of that name."));
}
