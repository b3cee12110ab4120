// The welcome and help pages of the portal, one text per language.
#include "portal_pages.h"

namespace {

// The tables below fill these fields by position. They all have the same type, so two texts in the
// wrong order still compile and simply appear in the wrong place. A new field needs a text at the
// same position in both tables.
struct HelpTexts {
    // Plain text: PortalPage escapes titles, so an entity written here would show up literally.
    const char *welcomeTitle;
    // Ready HTML with its own paragraph tags. PortalPage inserts it as it is, so a literal "<" or
    // "&" in the wording has to be written as an entity.
    const char *welcome;
    const char *helpTitle;
    // Used by the offline help and by both forms of the online help, so the wording has to suit
    // readers who are signed in and readers who are not.
    const char *topics;
    // Unlike the page titles, this goes into its heading without escaping.
    const char *signInTitle;
    const char *signInIntro;
    // Only the visible label. The posted field names are fixed in OnlineHelpPage, so a translation
    // can't change what the form sends.
    const char *userName;
    const char *password;
    const char *signIn;
};

// Neighbouring literals without a comma join into one text, so a comma marks the end of a field,
// not the end of a line. If one between fields is lost, two texts merge, the later ones move up a
// place and the last pointer becomes null.
const HelpTexts kEnglish = {
    "Welcome to Quorix",
    "<p>Quorix keeps your files in your personal online storage and lets you work with them as if they "
    "were on your own computer: browse your folders, open and edit files, upload by dragging them into the "
    "window, share folders with a password, search, read the mails that arrive in your storage and play your "
    "music.</p>\n"
    "<p>To start, type your user name and password in the boxes at the top of the window and press the "
    "sign-in "
    "button. The password has at least five characters.</p>\n",
    "Quorix help",
    "<h2>Signing in</h2>\n<p>Type your user name and password in the boxes above the welcome page and press "
    "the "
    "sign-in button (or Enter). Blanks are removed from both boxes.</p>\n"
    "<h2>Browsing</h2>\n<p>Your storage shows as a list of folders and files. Double-click a folder to open "
    "it; "
    "the toolbar takes you to your home folder, one level up, or refreshes the list.</p>\n"
    "<h2>Opening and editing</h2>\n<p>Double-click a file to open it with its usual program. When you save "
    "it "
    "there, Quorix notices the change and uploads the new version back to your storage.</p>\n"
    "<h2>Uploading</h2>\n<p>Drag files or folders from your desktop or file manager into the file list to "
    "upload "
    "them to the folder you are looking at.</p>\n"
    "<h2>Sharing</h2>\n<p>Give a folder a password to share it: whoever signs in with your user name and "
    "that "
    "password sees only that folder.</p>\n"
    "<h2>Search, mailbox and player</h2>\n<p>Search finds files by name in all your folders (\"*\" and \"?\" "
    "are "
    "wildcards). Mails with links to your files arrive in the Inbox folder. MP3 files play in the player, "
    "one "
    "after another from its playlist.</p>\n"
    "<h2>Connection</h2>\n<p>Quorix reaches the storage through a small relay on your own computer, directly "
    "or "
    "through the HTTP or SOCKS proxy of your network.</p>\n",
    "Sign in to your storage",
    "<p>Sign in to see your files in this browser.</p>\n",
    "User name",
    "Password",
    "Sign in",
};

// Has the same help sections in the same order as the English table, so a change to one usually
// calls for the same change in the other. The letters outside ASCII must reach the browser as
// UTF-8, because PortalPage declares that charset.
const HelpTexts kSwedish = {
    "Välkommen till Quorix",
    "<p>Quorix förvarar dina filer i din personliga lagring på nätet och låter dig arbeta med dem som om de "
    "låg "
    "på din egen dator: bläddra bland mapparna, öppna och redigera filer, ladda upp genom att dra dem till "
    "fönstret, dela mappar med lösenord, sök, läs brev som kommer till din lagring och spela din musik.</p>\n"
    "<p>Börja med att skriva ditt användarnamn och lösenord i rutorna överst i fönstret och tryck på "
    "inloggningsknappen. Lösenordet har minst fem tecken.</p>\n",
    "Hjälp för Quorix",
    "<h2>Logga in</h2>\n<p>Skriv användarnamn och lösenord i rutorna ovanför välkomstsidan och tryck på "
    "inloggningsknappen (eller Enter). Mellanslag tas bort ur båda rutorna.</p>\n"
    "<h2>Bläddra</h2>\n<p>Lagringen visas som en lista med mappar och filer. Dubbelklicka på en mapp för att "
    "öppna den; verktygsraden tar dig till hemmappen, en nivå upp eller uppdaterar listan.</p>\n"
    "<h2>Öppna och redigera</h2>\n<p>Dubbelklicka på en fil för att öppna den i sitt vanliga program. När du "
    "sparar den där märker Quorix ändringen och laddar upp den nya versionen till lagringen.</p>\n"
    "<h2>Ladda upp</h2>\n<p>Dra filer eller mappar från skrivbordet eller filhanteraren till fillistan för "
    "att "
    "ladda upp dem till mappen som visas.</p>\n"
    "<h2>Dela</h2>\n<p>Ge en mapp ett lösenord för att dela den: den som loggar in med ditt användarnamn och "
    "det "
    "lösenordet ser bara den mappen.</p>\n"
    "<h2>Sök, brevlåda och spelare</h2>\n<p>Sökningen hittar filer på namn i alla mappar (\"*\" och \"?\" är "
    "jokertecken). Brev med länkar till dina filer kommer till mappen Inbox. MP3-filer spelas i spelaren, en "
    "efter en från spellistan.</p>\n"
    "<h2>Anslutning</h2>\n<p>Quorix når lagringen genom ett litet relä på din egen dator, direkt eller via "
    "nätverkets HTTP- eller SOCKS-proxy.</p>\n",
    "Logga in till din lagring",
    "<p>Logga in för att se dina filer i webbläsaren.</p>\n",
    "Användarnamn",
    "Lösenord",
    "Logga in",
};

// Every value other than Swedish gets the English texts, so a further language needs a branch here
// as well as a table. The reference is to a constant with static lifetime and stays valid after
// the call.
const HelpTexts &TextsOf(PortalLanguage language) {
    return language == PortalLanguage::Swedish ? kSwedish : kEnglish;
}

} // namespace

std::string WelcomePage(PortalLanguage language) {
    const HelpTexts &texts = TextsOf(language);
    return PortalPage(language, texts.welcomeTitle, texts.welcome);
}

// Holds the topics alone. The sign-in form is left to OnlineHelpPage, which is given the address
// the form has to post to.
std::string OfflineHelpPage(PortalLanguage language) {
    const HelpTexts &texts = TextsOf(language);
    return PortalPage(language, texts.helpTitle, texts.topics);
}

// Gives one of two pages: a signed-in visitor gets the topics with the account in the page header,
// anyone else gets a sign-in form above the same topics. The address is used only for the form.
std::string OnlineHelpPage(PortalLanguage language, std::string_view signInAddress,
                           std::string_view account) {
    const HelpTexts &texts = TextsOf(language);
    if (!account.empty())
        return PortalPage(language, texts.helpTitle, texts.topics, account);
    // The same fields, in the same order, as the client's own sign-in post.
    std::string form = std::string("<h2>") + texts.signInTitle + "</h2>\n" + texts.signInIntro +
                       "<form method=\"post\" action=\"" + HtmlEscape(signInAddress) +
                       "\">\n"
                       "<input type=\"hidden\" name=\"targetpage\" value=\"/portal/Storage_External\">\n"
                       "<input type=\"hidden\" name=\"module\" value=\"com.tavrel.hub.LoginModule\">\n"
                       "<input type=\"hidden\" name=\"action\" value=\"verify\">\n"
                       "<label for=\"username\">" +
                       texts.userName +
                       "</label><input type=\"text\" id=\"username\" name=\"username\">\n"
                       "<label for=\"password\">" +
                       texts.password +
                       "</label><input type=\"password\" id=\"password\" name=\"password\">\n"
                       "<div><button type=\"submit\">" +
                       texts.signIn + "</button></div>\n</form>\n";
    // The joined text is passed on as markup and not escaped again, which is why the address was
    // escaped while the form was being built.
    return PortalPage(language, texts.helpTitle, form + texts.topics);
}
