#include "treedoc/Fetch.h"

#include <curl/curl.h>

#include <memory>

#include "treedoc/Locations.h"

namespace dom {

namespace {

struct Transfer {
    std::string* body;
    size_t maxBytes;
    bool tooLarge = false;
};

// libcurl hands us decoded bytes (after gzip or chunking), so this is where
// the cap holds for every kind of reply.
size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body->size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // aborts the transfer
    }
    t->body->append(data, n);
    return n;
}

int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return FetchCancelFlag().load() ? 1 : 0;
}

struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

}  // namespace

void InitializeFetch() { curl_global_init(CURL_GLOBAL_DEFAULT); }

FetchLimits& DefaultFetchLimits() {
    static FetchLimits limits;
    return limits;
}

std::atomic<bool>& FetchCancelFlag() {
    static std::atomic<bool> flag{false};
    return flag;
}

FetchResult FetchUrl(const std::string& url, const FetchLimits& limits) {
    FetchResult result;
    if (!treedoc::IsWebUrl(url)) {
        result.error = "only http and https locations are fetched: " + url;
        return result;
    }
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle) {
        result.error = "cannot start a transfer";
        return result;
    }
    CURL* h = handle.get();
    Transfer transfer{&result.body, limits.maxBytes};
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, limits.totalTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl can decode
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Vantiro/1.0");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    if (limits.maxBytes < (size_t(1) << 62)) {
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    }

    const CURLcode rc = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.httpStatus);
    char* effective = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
        result.effectiveUrl = effective;
    }
    if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        result.tooLarge = true;
        result.error = "the reply is larger than " + std::to_string(limits.maxBytes) + " bytes";
        result.body.clear();
        return result;
    }
    if (rc != CURLE_OK) {
        result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
        if (rc == CURLE_ABORTED_BY_CALLBACK) result.error = "the transfer was cancelled";
        result.body.clear();
        return result;
    }
    if (result.httpStatus < 200 || result.httpStatus >= 300) {
        result.error = "HTTP " + std::to_string(result.httpStatus);
        result.badStatus = true;
        result.body.clear();
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace dom
