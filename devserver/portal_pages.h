#pragma once

#include "html_text.h"
#include "portal_language.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The HTML of the web portal, in the client's colours. Every name shown is escaped.

// A whole page: the slate title band with the product name and links (naming the signed-in
// account once), then the content. `account` is the signed-in account (empty for a visitor).
std::string PortalPage(PortalLanguage language, std::string_view title, std::string_view contentHtml,
                       std::string_view account = {});

std::string WelcomePage(PortalLanguage language);
// The online help; for a visitor (no `account`) with a sign-in form that posts to
// `signInAddress`.
std::string OnlineHelpPage(PortalLanguage language, std::string_view signInAddress,
                           std::string_view account = {});
std::string OfflineHelpPage(PortalLanguage language);
// The same page for every failed sign-in, whatever was wrong.
std::string RefusalPage(PortalLanguage language, std::string_view signInAddress);
// A sign-in that a page of another site may have sent.
std::string ForeignSignInPage(PortalLanguage language, std::string_view signInAddress);
std::string SignedOutPage(PortalLanguage language);
// For a signed-in visitor who opened the logout address: the form that signs out (by POST),
// sent at once by the page itself.
std::string SignOutPage(PortalLanguage language);
std::string MessagePage(PortalLanguage language, std::string_view title, std::string_view text);

struct StorageEntry {
    std::string name;
    bool folder = false;
    std::uint64_t size = 0;
    std::string modified; // "YYYY-MM-DD HH:MM" (UTC)
};

// One folder of the account's storage, as the client shows it: the shared folder under its
// own name, folders first. `folder` is the path below the home ("" for the home itself),
// entries link to "/storage/<folder>/<name>".
std::string StoragePage(PortalLanguage language, std::string_view account, std::string_view folder,
                        const std::vector<StorageEntry> &entries);
