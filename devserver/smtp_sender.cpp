/*
 * Sends one finished mail through a blocking libcurl transfer. SendMail builds the URL and the
 * envelope, then curl_easy_perform pulls the text through ReadUpload, which advances a cursor over
 * the caller's string. Each call uses its own handle, so only the global libcurl setup is shared.
 */
#include "smtp_sender.h"

#include <cstring>
#include <curl/curl.h>
#include <mutex>

namespace {

struct Upload {
    // Borrowed from the caller; the transfer ends before SendMail returns.
    const std::string *text;
    std::size_t offset = 0;
};

std::size_t ReadUpload(char *buffer, std::size_t size, std::size_t count, void *user) {
    auto *upload = static_cast<Upload *>(user);
    // Copies what fits or what remains. Once all is sent this gives 0, which libcurl takes as the
    // end of the mail.
    const std::size_t n = std::min(size * count, upload->text->size() - upload->offset);
    std::memcpy(buffer, upload->text->data() + upload->offset, n);
    upload->offset += n;
    return n;
}

} // namespace

std::string SendMail(const SmtpServer &server, const std::string &from, const std::string &to,
                     const std::string &mail) {
    static std::once_flag curlReady;
    // Threads sending their first mail at the same time wait here until the setup is done.
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL *curl = curl_easy_init();
    if (!curl)
        return "no mail transfer available";
    const std::string host =
        server.host.find(':') != std::string::npos ? "[" + server.host + "]" : server.host;
    const std::string url = "smtp://" + host + ":" + std::to_string(server.port);
    const std::string envelopeFrom = "<" + from + ">";
    curl_slist *recipients = curl_slist_append(nullptr, ("<" + to + ">").c_str());
    Upload upload{&mail};
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, envelopeFrom.c_str());
    // libcurl does not copy this list, so it may be freed only after the transfer.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // Stops libcurl from using signals for timeouts, which do not suit a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(server.connectLimit.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(server.totalLimit.count()));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (result == CURLE_OK)
        return {};
    // Not every failure fills the buffer, so the general text for the code stands in.
    return errorText[0] ? errorText : curl_easy_strerror(result);
}
