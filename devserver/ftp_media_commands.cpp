// Pictures, music and search: CREATETHUMB, MP3LIST, GETID3 and SEARCH. Files the server
// makes for the client (thumbnails, track lists, search results) go into the session's
// home folder under names beginning with ".", which listings do not show.
#include "ftp_session.h"

#include "atomic_file.h"
#include "search_tree.h"
#include "thumbnail.h"

#include <algorithm>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

namespace fs = std::filesystem;

namespace {

// Bounds the results file when a pattern such as * matches a very large tree.
constexpr std::size_t kMaxSearchResults = 10000;
constexpr const char *kSearchResultsName = ".search_results.ini";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool HasExtension(const fs::path &path, std::initializer_list<const char *> extensions) {
    // The extension includes its dot and is lowered first, so Photo.JPG matches .jpg; the entries
    // in the list must be lower case and start with a dot.
    const std::string extension = Lower(path.extension().string());
    return std::any_of(extensions.begin(), extensions.end(), [&](const char *e) { return extension == e; });
}

// Tag values travel inside a "\&"-separated reply line: no backslashes, no line ends.
std::string TagText(const TagLib::String &value) {
    // The argument true asks for UTF-8. Bytes from 0x80 up are kept, so letters outside ASCII
    // survive, while a title A\B goes out as AB.
    std::string text = value.to8Bit(true);
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](unsigned char c) { return c == '\\' || c < 0x20 || c == 0x7F; }),
               text.end());
    return text;
}

std::string RandomSuffix() {
    unsigned char bytes[4];
    RAND_bytes(bytes, sizeof bytes);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    // Each byte gives two digits, high half first: 0x3F becomes 3f. Four bytes make eight digits.
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

// Walks a folder tree inside the jail: no symbolic links, no names beginning with ".".
template <typename Visit> void WalkTree(const fs::path &root, Visit visit) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    // An error in the walk itself ends it quietly, and the caller works with what was visited up
    // to then.
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        const std::string name = it->path().filename().string();
        // Names with line ends are skipped too, because the track list holds one path per line.
        if (name.empty() || name[0] == '.' || it->is_symlink(entryError) ||
            name.find_first_of("\r\n") != std::string::npos) {
            // Without this the iterator would still go down into a skipped folder and visit the
            // files in it.
            if (it->is_directory(entryError))
                it.disable_recursion_pending();
            continue;
        }
        visit(*it);
    }
}

} // namespace

void FtpSession::OnSiteCreatethumb(const std::string &argument) {
    const auto path = IsValidEntryName(argument) ? VirtualPath(argument) : std::nullopt;
    const auto source = path ? jail_->Target(*path) : std::nullopt;
    const auto relative = path ? jail_->AccountRelative(*path) : std::nullopt;
    std::error_code ec;
    if (!source || !relative || !fs::is_regular_file(*source, ec) ||
        !HasExtension(*source, {".jpg", ".jpeg", ".png", ".gif", ".bmp"})) {
        Reply(550, "Not a picture.");
        return;
    }
    // Thumbnails lie side by side in one folder, so the path becomes part of the name: pics/a.png
    // gives pics_a.png.jpg. Adding .jpg instead of replacing the extension keeps a.png and a.jpg
    // apart.
    std::string thumbName = *relative;
    std::replace(thumbName.begin(), thumbName.end(), '/', '_');
    thumbName += ".jpg";
    const fs::path folder = jail_->realRoot() / ".thumbs";
    const fs::path thumb = folder / thumbName;
    fs::create_directories(folder, ec);
    // A thumbnail at least as new as its picture is used again; a changed picture has a later time
    // and gets a new one.
    const bool fresh =
        fs::exists(thumb, ec) && fs::last_write_time(thumb, ec) >= fs::last_write_time(*source, ec);
    if (!fresh && !WriteThumbnail(*source, thumb)) {
        Reply(550, "Not a picture.");
        return;
    }
    // The client gets a virtual path that it can fetch like any other file, not the path on disk.
    Reply(200, jail_->root() + "/.thumbs/" + thumbName);
}

void FtpSession::OnSiteMp3list(const std::string &argument) {
    const auto path = VirtualPath(argument);
    const auto folder = path ? jail_->Target(*path) : std::nullopt;
    std::error_code ec;
    if (argument.empty() || !folder || !fs::is_directory(*folder, ec)) {
        Reply(550, "No such folder.");
        return;
    }
    // A buddy session of a read-only share leaves no files in it.
    if (!MayWrite(jail_->root() + "/.mp3list")) {
        Reply(550, "Read only: no track list can be written here.");
        return;
    }
    std::vector<std::string> tracks;
    WalkTree(*folder, [&](const fs::directory_entry &entry) {
        std::error_code entryError;
        if (entry.is_regular_file(entryError) && HasExtension(entry.path(), {".mp3"}))
            tracks.push_back(jail_->VirtualOf(entry.path()));
    });
    std::sort(tracks.begin(), tracks.end());
    std::string text;
    for (const auto &track : tracks)
        text += track + "\r\n";
    const std::string name = ".mp3list_" + RandomSuffix() + ".txt";
    if (!WriteFileAtomically(jail_->realRoot() / name, text, 0644)) {
        Reply(550, "Could not write the track list.");
        return;
    }
    Reply(200, name);
}

void FtpSession::OnSiteGetid3(const std::string &argument) {
    const auto path = VirtualPath(argument);
    const auto file = path ? jail_->Target(*path) : std::nullopt;
    std::error_code ec;
    if (argument.empty() || !file || !fs::is_regular_file(*file, ec)) {
        Reply(550, "No such file.");
        return;
    }
    // The second argument also loads the audio properties, which the duration below needs.
    TagLib::FileRef ref(file->c_str(), true, TagLib::AudioProperties::Average);
    if (ref.isNull() || !ref.tag()) {
        Reply(550, "No tags.");
        return;
    }
    const TagLib::Tag *tag = ref.tag();
    // A file may have tags but no audio properties; its duration is then given as 0.
    const int seconds = ref.audioProperties() ? ref.audioProperties()->lengthInSeconds() : 0;
    // All five fields are present in each reply, in this order. TagLib gives year 0 when there is
    // none, which goes out as an empty value and not as the number 0.
    Reply(200, "title=" + TagText(tag->title()) + "\\&artist=" + TagText(tag->artist()) +
                   "\\&album=" + TagText(tag->album()) +
                   "\\&year=" + (tag->year() ? std::to_string(tag->year()) : std::string()) +
                   "\\&duration=" + std::to_string(seconds));
}

void FtpSession::OnSiteSearch(const std::string &argument) {
    const std::string pattern = argument.empty() ? "*" : argument;
    const fs::path root = jail_->realRoot();
    // Starts at the session's home folder, whatever the current folder is, and stops at the result
    // limit.
    const std::vector<SearchMatch> matches = SearchTree(root, pattern, kMaxSearchResults);
    // Replies before anything is written, so an earlier results file stays as it was; the code 201
    // tells the client not to fetch it.
    if (matches.empty()) {
        Reply(201, "Nothing found.");
        return;
    }
    // The name is fixed, so a new search replaces the last results. Writing atomically keeps a
    // reader from seeing half a file.
    if (!WriteFileAtomically(root / kSearchResultsName, FormatSearchResults(matches), 0644)) {
        Reply(550, "Could not write the results.");
        return;
    }
    Reply(200, kSearchResultsName);
}
