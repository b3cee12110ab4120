#pragma once

#include "http_request.h"
#include "http_response.h"
#include "portal_language.h"
#include "portal_sessions.h"
#include "server_context.h"

// What the web portal answers to one request:
//   GET  /, /welcome                         the online welcome page
//   GET  /help/online, /help/LANG/online     online help, with a sign-in form for a visitor
//   POST /help/online, /help/LANG/online     the sign-in form (the storage page or a refusal)
//   GET  /help/offline, /help/LANG/offline   help for a visitor who is not signed in
//   GET  /storage/PATH                       a folder or file of the signed-in account
//   GET  /logout                             the sign-out form (which posts itself)
//   POST /logout                             ends the session of the cookie
//   GET  /link/TOKEN                         the file a mailed link leads to, while it exists
// HEAD works on every GET address.
class PortalRoutes {
public:
    static constexpr const char *kCookieName = "quorix_portal";

    PortalRoutes(ServerContext &context, PortalSessions &sessions) : context_(context), sessions_(sessions) {}

    HttpResponse Handle(const HttpRequest &request);

private:
    // The account of the request's live session; empty (which names no account) without one.
    std::string SessionAccount(const HttpRequest &request);
    HttpResponse SignIn(const HttpRequest &request, PortalLanguage language,
                        const std::string &signInAddress);
    // `pathBelow` is "" or "/..." after "/storage"; an unknown account is not signed in.
    HttpResponse Storage(const std::string &account, PortalLanguage language, const std::string &pathBelow);
    HttpResponse Logout(const HttpRequest &request, PortalLanguage language);     // POST
    HttpResponse LogoutPage(const HttpRequest &request, PortalLanguage language); // GET
    HttpResponse MailedFile(const std::string &token, PortalLanguage language);
    bool CheckPassword(const std::string &name, const std::vector<std::string> &passwords);

    ServerContext &context_;
    PortalSessions &sessions_;
};

// A page answer with the given status.
HttpResponse PageResponse(int status, std::string html);
