#include "treedoc/Fetch.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "treedoc/CurlLibrary.h"
#include "treedoc/FetchTexts.h"

#ifndef VANTIRO_VERSION
#define VANTIRO_VERSION "1.0"
#endif

#include "treedoc/Locations.h"

namespace dom {

namespace {

struct Transfer {
    std::string* body;
    size_t maxBytes;
    bool tooLarge = false;
    // The status of every reply in the order they came, redirects included
    // (interim 1xx replies left out).
    std::vector<long> statuses;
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

// libcurl hands over each header line of every reply, redirects included;
// only the status lines are kept.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const std::string_view line(data, n);
    if (line.substr(0, 5) == "HTTP/") {
        const size_t space = line.find(' ');
        long status = 0;
        for (size_t i = space == std::string_view::npos ? n : space + 1;
             i < n && line[i] >= '0' && line[i] <= '9' && status < 1000; ++i) {
            status = status * 10 + (line[i] - '0');
        }
        if (status >= 200) t->statuses.push_back(status);
    }
    return n;
}

int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return FetchCancelFlag().load() ? 1 : 0;
}

// DNS answers and TLS sessions live in one share object that every transfer
// uses, from any thread; libcurl asks for a lock per kind of data. The
// connection cache is not put there: libcurl does not support sharing
// connections between concurrent threads. Connections are kept by the easy
// handles of the pool below instead.
class Share {
public:
    Share() : m_share(Curl().share_init()) {
        if (!m_share) return;
        Curl().share_setopt(m_share, CURLSHOPT_LOCKFUNC, Lock);
        Curl().share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, Unlock);
        Curl().share_setopt(m_share, CURLSHOPT_USERDATA, this);
        Curl().share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        Curl().share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    CURLSH* Handle() const { return m_share; }

private:
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Share*>(user)->m_locks[Index(data)].lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<Share*>(user)->m_locks[Index(data)].unlock();
    }
    static size_t Index(curl_lock_data data) {
        const auto i = static_cast<size_t>(data);
        return i < CURL_LOCK_DATA_LAST ? i : 0;
    }

    CURLSH* m_share;
    std::mutex m_locks[CURL_LOCK_DATA_LAST];
};

// Workers are threads of their own, one per download, so a handle cannot
// live in a thread. Idle easy handles wait here with their open connections;
// a fetch takes the one that last spoke to the same origin when there is one.
// A handle is used by one thread at a time, as libcurl requires.
class HandlePool {
public:
    CURL* Acquire(const std::string& origin) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_idle.begin(); it != m_idle.end(); ++it) {
                if (it->second == origin) {
                    CURL* h = it->first;
                    m_idle.erase(it);
                    return h;
                }
            }
            if (!m_idle.empty()) {
                CURL* h = m_idle.front().first;
                m_idle.erase(m_idle.begin());
                return h;
            }
        }
        return Curl().easy_init();
    }

    void Release(CURL* h, std::string origin) {
        Curl().easy_reset(h);  // keeps the handle's connections and caches
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_idle.size() >= kMaxIdle) {
            Curl().easy_cleanup(m_idle.front().first);
            m_idle.erase(m_idle.begin());
        }
        m_idle.emplace_back(h, std::move(origin));
    }

private:
    // As many as the most downloads the queue may run at once, so that every
    // worker's next fetch finds its connection still open.
    static constexpr size_t kMaxIdle = 64;
    std::mutex m_mutex;
    std::vector<std::pair<CURL*, std::string>> m_idle;
};

// Both live until the process ends: workers may still be fetching while it
// exits, and nothing must be torn down under them.
Share& TheShare() {
    static Share* share = new Share;
    return *share;
}

HandlePool& ThePool() {
    static HandlePool* pool = new HandlePool;
    return *pool;
}

// Returns the handle to the pool on every way out of a fetch.
class PooledHandle {
public:
    explicit PooledHandle(std::string origin)
        : m_origin(std::move(origin)), m_handle(ThePool().Acquire(m_origin)) {}
    ~PooledHandle() {
        if (m_handle) ThePool().Release(m_handle, std::move(m_origin));
    }
    PooledHandle(const PooledHandle&) = delete;
    PooledHandle& operator=(const PooledHandle&) = delete;
    CURL* Get() const { return m_handle; }

private:
    std::string m_origin;
    CURL* m_handle;
};

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { Curl().slist_free_all(list); }
    void Add(const std::string& line) {
        if (curl_slist* grown = Curl().slist_append(list, line.c_str())) list = grown;
    }
};

// A validator read back from a copy goes into a request header: nothing that
// could end the header line or start another one.
bool IsSafeHeaderValue(const std::string& value) {
    if (value.empty() || value.size() > 1024) return false;
    for (unsigned char c : value) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

struct UrlParts {
    std::string origin;  // scheme://host:port, for picking a pooled handle
    std::string host;
};

UrlParts PartsOf(const std::string& url) {
    UrlParts parts;
    CURLU* u = Curl().url();
    if (!u) return parts;
    if (Curl().url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        auto part = [u](CURLUPart which, unsigned flags) {
            char* text = nullptr;
            std::string out;
            if (Curl().url_get(u, which, &text, flags) == CURLUE_OK && text) out = text;
            Curl().free(text);
            return out;
        };
        parts.host = part(CURLUPART_HOST, 0);
        parts.origin = part(CURLUPART_SCHEME, 0) + "://" + parts.host + ":" +
                       part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    }
    Curl().url_cleanup(u);
    return parts;
}

std::string LastHeader(CURL* h, const char* name) {
    curl_header* header = nullptr;
    if (Curl().easy_header(h, name, 0, CURLH_HEADER, -1, &header) == CURLHE_OK && header &&
        header->value) {
        return header->value;
    }
    return {};
}

FetchFailure Classify(CURLcode rc, const char* detail) {
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return FetchFailure::HostNotFound;
        case CURLE_COULDNT_CONNECT: return FetchFailure::Refused;
        case CURLE_OPERATION_TIMEDOUT:
            // libcurl ends a transfer below the low-speed limit with the same
            // code as a timeout; only its text tells them apart.
            return std::strstr(detail, "too slow") ? FetchFailure::TooSlow : FetchFailure::TimedOut;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED: return FetchFailure::Tls;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR: return FetchFailure::CutShort;
        case CURLE_GOT_NOTHING: return FetchFailure::NoAnswer;
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_UNSUPPORTED_PROTOCOL: return FetchFailure::Redirects;
        case CURLE_ABORTED_BY_CALLBACK: return FetchFailure::Cancelled;
        case CURLE_FILESIZE_EXCEEDED: return FetchFailure::TooLarge;
        default: return FetchFailure::Other;
    }
}

std::string Reason(FetchFailure failure, CURLcode rc, const std::string& host, const char* detail) {
    switch (failure) {
        case FetchFailure::HostNotFound: return kFetchHostNotFound + host;
        case FetchFailure::Refused: return kFetchRefused + host;
        case FetchFailure::TimedOut:
            // A connect that timed out names the server; a transfer that ran
            // over the total time does not.
            return std::strstr(detail, "onnect") ? kFetchTimedOut + host : kFetchTookTooLong;
        case FetchFailure::TooSlow: return kFetchTooSlow;
        case FetchFailure::NoResponse:
            return kFetchNoResponse;
        case FetchFailure::Tls: return kFetchTls + host;
        case FetchFailure::CutShort: return kFetchCutShort;
        case FetchFailure::NoAnswer: return kFetchNoAnswer + host;
        case FetchFailure::Redirects:
            return rc == CURLE_TOO_MANY_REDIRECTS ? kFetchTooManyRedirects : kFetchBadRedirect;
        case FetchFailure::Cancelled: return kFetchCancelled;
        default:
            return std::string(kFetchOther) + (detail[0] ? detail : Curl().easy_strerror(rc));
    }
}

// The protocols a transfer and its redirects may use. libcurl before 7.85
// knows only the older bit-mask option, which later ones still take.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
CURLcode AllowWebProtocolsOnly(CURL* h, CURLoption listOption, CURLoption maskOption) {
    const CURLcode rc = Curl().easy_setopt(h, listOption, "http,https");
    if (rc != CURLE_UNKNOWN_OPTION && rc != CURLE_NOT_BUILT_IN) return rc;
    return Curl().easy_setopt(h, maskOption, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
}

CURLcode AllowWebProtocols(CURL* h) {
    return AllowWebProtocolsOnly(h, CURLOPT_PROTOCOLS_STR, CURLOPT_PROTOCOLS);
}

CURLcode AllowWebRedirects(CURL* h) {
    return AllowWebProtocolsOnly(h, CURLOPT_REDIR_PROTOCOLS_STR, CURLOPT_REDIR_PROTOCOLS);
}
#pragma GCC diagnostic pop

constexpr long kConnectionsPerHandle = 2;

// Sets every option of a transfer and checks each: a libcurl that refuses
// one would run the transfer without that limit (one that did not know the
// protocol list followed a redirect to ftp:). Returns the name of the first
// option refused, null when all were taken.
const char* SetOptions(CURL* h, const std::string& url, const FetchLimits& limits,
                       Transfer& transfer, char* errorBuffer, const HeaderList& headers) {
    const char* refused = nullptr;
    auto set = [h, &refused](const char* name, CURLoption option, auto value) {
        if (!refused && Curl().easy_setopt(h, option, value) != CURLE_OK) refused = name;
    };
    set("CURLOPT_URL", CURLOPT_URL, url.c_str());
    set("CURLOPT_SHARE", CURLOPT_SHARE, TheShare().Handle());
    // A pooled handle serves one server at a time and keeps its connection
    // for the next fetch; more would only hold sockets open, dozens of idle
    // handles over.
    set("CURLOPT_MAXCONNECTS", CURLOPT_MAXCONNECTS, kConnectionsPerHandle);
    // Timeouts must not raise signals: many transfers run on many threads.
    set("CURLOPT_NOSIGNAL", CURLOPT_NOSIGNAL, 1L);
    if (!refused && AllowWebProtocols(h) != CURLE_OK) refused = "CURLOPT_PROTOCOLS_STR";
    if (!refused && AllowWebRedirects(h) != CURLE_OK) refused = "CURLOPT_REDIR_PROTOCOLS_STR";
    set("CURLOPT_FOLLOWLOCATION", CURLOPT_FOLLOWLOCATION, 1L);
    set("CURLOPT_MAXREDIRS", CURLOPT_MAXREDIRS, limits.maxRedirects);
    set("CURLOPT_CONNECTTIMEOUT", CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
    set("CURLOPT_TIMEOUT", CURLOPT_TIMEOUT, limits.totalTimeoutSeconds);
    set("CURLOPT_LOW_SPEED_LIMIT", CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
    set("CURLOPT_LOW_SPEED_TIME", CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    // Every encoding libcurl can decode.
    set("CURLOPT_ACCEPT_ENCODING", CURLOPT_ACCEPT_ENCODING, "");
    set("CURLOPT_USERAGENT", CURLOPT_USERAGENT, UserAgent().c_str());
    set("CURLOPT_HTTPHEADER", CURLOPT_HTTPHEADER, headers.list);
    set("CURLOPT_WRITEFUNCTION", CURLOPT_WRITEFUNCTION, OnData);
    set("CURLOPT_WRITEDATA", CURLOPT_WRITEDATA, &transfer);
    set("CURLOPT_HEADERFUNCTION", CURLOPT_HEADERFUNCTION, OnHeader);
    set("CURLOPT_HEADERDATA", CURLOPT_HEADERDATA, &transfer);
    set("CURLOPT_NOPROGRESS", CURLOPT_NOPROGRESS, 0L);
    set("CURLOPT_XFERINFOFUNCTION", CURLOPT_XFERINFOFUNCTION, OnProgress);
    set("CURLOPT_ERRORBUFFER", CURLOPT_ERRORBUFFER, errorBuffer);
    if (limits.maxBytes < (size_t(1) << 62)) {
        set("CURLOPT_MAXFILESIZE_LARGE", CURLOPT_MAXFILESIZE_LARGE,
            static_cast<curl_off_t>(limits.maxBytes));
    }
    return refused;
}

// Where the redirects ended, when every one of them was permanent: a 302 or
// 307 on the way means the old address may be right again tomorrow.
std::string PermanentTarget(const std::vector<long>& statuses, const std::string& asked,
                            const std::string& effective) {
    if (statuses.size() < 2 || effective.empty() || effective == asked) return {};
    for (size_t i = 0; i + 1 < statuses.size(); ++i) {
        if (statuses[i] != 301 && statuses[i] != 308) return {};
    }
    return effective;
}

bool ReadNumber(std::string_view text, size_t& at, size_t maxDigits, int& value) {
    const size_t start = at;
    value = 0;
    while (at < text.size() && at - start < maxDigits && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at++] - '0');
    }
    return at > start;
}

// The moment of an HTTP date, in seconds since the epoch; -1 when `text` is
// none of the three forms a server may send.
long long HttpDateSeconds(std::string_view text) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    auto month = [](std::string_view name) {
        for (int i = 0; i < 12; ++i) {
            if (name == kMonths[i]) return i;
        }
        return -1;
    };
    auto skip = [&text](size_t& at, char c) {
        while (at < text.size() && text[at] == c) ++at;
    };
    int day = 0, mon = -1, year = 0, hour = 0, minute = 0, second = 0;
    size_t at = text.find(' ');
    if (at == std::string_view::npos) return -1;
    auto clock = [&](size_t& p) {
        return ReadNumber(text, p, 2, hour) && p < text.size() && text[p++] == ':' &&
               ReadNumber(text, p, 2, minute) && p < text.size() && text[p++] == ':' &&
               ReadNumber(text, p, 2, second);
    };
    bool read = false;
    if (at > 0 && text[at - 1] == ',') {
        // "Sun, 06 Nov 1994 08:49:37 GMT" or "Sunday, 06-Nov-94 08:49:37 GMT"
        skip(at, ' ');
        const bool rfc850 = at + 2 < text.size() && text[at + 2] == '-';
        const char sep = rfc850 ? '-' : ' ';
        if (ReadNumber(text, at, 2, day) && at < text.size() && text[at++] == sep) {
            mon = month(text.substr(at, 3));
            at += 3;
            if (at < text.size() && text[at++] == sep && ReadNumber(text, at, 4, year)) {
                if (rfc850) year += year < 70 ? 2000 : 1900;
                skip(at, ' ');
                read = clock(at);
            }
        }
    } else {
        // "Sun Nov  6 08:49:37 1994"
        skip(at, ' ');
        mon = month(text.substr(at, 3));
        at += 3;
        skip(at, ' ');
        if (ReadNumber(text, at, 2, day)) {
            skip(at, ' ');
            if (clock(at)) {
                skip(at, ' ');
                read = ReadNumber(text, at, 4, year);
            }
        }
    }
    if (!read || mon < 0 || day < 1 || day > 31 || year < 1970 || hour > 23 || minute > 59 ||
        second > 60) {
        return -1;
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = mon;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<long long>(timegm(&tm));
}

}  // namespace

long long RetryAtFrom(const std::string& value, long long now) {
    const size_t first = value.find_first_not_of(" \t");
    if (first == std::string::npos) return 0;
    const size_t last = value.find_last_not_of(" \t");
    const std::string_view text = std::string_view(value).substr(first, last - first + 1);
    long long at = -1;
    if (text.find_first_not_of("0123456789") == std::string_view::npos) {
        // Delay-seconds; anything past the cap's digits is the cap anyway.
        long long seconds = 0;
        for (char c : text) {
            seconds = std::min(seconds * 10 + (c - '0'), kMaxRetryAfterSeconds);
        }
        at = now + seconds;
    } else {
        at = HttpDateSeconds(text);
        if (at < 0) return 0;
    }
    return std::clamp(at, now, now + kMaxRetryAfterSeconds);
}

FetchLimits& DefaultFetchLimits() {
    static FetchLimits limits;
    return limits;
}

std::atomic<bool>& FetchCancelFlag() {
    static std::atomic<bool> flag{false};
    return flag;
}

const std::string& UserAgent() {
    static const std::string agent = [] {
        std::string text = "Vantiro/" VANTIRO_VERSION " (X11; Linux)";
        if (!OpenCurlLibrary().functions) return text;
        const curl_version_info_data* info = Curl().version_info(CURLVERSION_NOW);
        if (info && info->version) text += std::string(" libcurl/") + info->version;
        return text;
    }();
    return agent;
}

FetchResult FetchUrl(const std::string& url, const FetchLimits& limits) {
    return FetchUrl(url, Validators{}, limits);
}

FetchResult FetchUrl(const std::string& url, const Validators& validators,
                     const FetchLimits& limits) {
    FetchResult result;
    auto fail = [&result](FetchFailure failure, std::string reason) {
        result.ok = false;
        result.failure = failure;
        result.error = std::move(reason);
        result.body.clear();
        return result;
    };
    if (!treedoc::IsWebUrl(url)) return fail(FetchFailure::NotWeb, kFetchNotWeb + url);
    const CurlLibrary& library = OpenCurlLibrary();
    if (!library.functions) return fail(FetchFailure::Other, library.error);

    const UrlParts parts = PartsOf(url);
    PooledHandle handle(parts.origin);
    CURL* h = handle.Get();
    if (!h) return fail(FetchFailure::Other, kFetchNoTransfer);

    HeaderList headers;
    const bool conditional = !validators.Empty();
    if (IsSafeHeaderValue(validators.etag)) headers.Add("If-None-Match: " + validators.etag);
    if (IsSafeHeaderValue(validators.lastModified)) {
        headers.Add("If-Modified-Since: " + validators.lastModified);
    }

    Transfer transfer{&result.body, limits.maxBytes, false, {}};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    if (const char* refused = SetOptions(h, url, limits, transfer, errorBuffer, headers)) {
        return fail(FetchFailure::Other, kFetchOptionRefused + std::string(refused));
    }

    const CURLcode rc = Curl().easy_perform(h);
    Curl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.httpStatus);
    char* effective = nullptr;
    if (Curl().easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
        result.effectiveUrl = effective;
    }
    if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        result.tooLarge = true;
        return fail(FetchFailure::TooLarge,
                    kFetchTooLarge + std::to_string(limits.maxBytes) + kFetchBytes);
    }
    if (rc != CURLE_OK) {
        FetchFailure failure = Classify(rc, errorBuffer);
        // Stopped for want of bytes before the last request had a status
        // line: the server took the request and never answered it.
        long redirects = 0;
        Curl().easy_getinfo(h, CURLINFO_REDIRECT_COUNT, &redirects);
        const bool replyBegan = transfer.statuses.size() > static_cast<size_t>(redirects);
        const bool connectTimeout = std::strstr(errorBuffer, "onnect") != nullptr;
        if (!replyBegan && (failure == FetchFailure::TooSlow ||
                            (failure == FetchFailure::TimedOut && !connectTimeout))) {
            failure = FetchFailure::NoResponse;
        }
        return fail(failure, Reason(failure, rc, parts.host, errorBuffer));
    }
    char* contentType = nullptr;
    if (Curl().easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType) {
        result.contentType = contentType;
    }
    result.etag = LastHeader(h, "ETag");
    result.lastModified = LastHeader(h, "Last-Modified");
    result.contentLocation = LastHeader(h, "Content-Location");

    const bool worked = (conditional && result.httpStatus == 304) ||
                        (result.httpStatus >= 200 && result.httpStatus < 300);
    if (worked) result.movedTo = PermanentTarget(transfer.statuses, url, result.effectiveUrl);
    if (result.httpStatus == 429 || result.httpStatus == 503) {
        result.retryAt =
            RetryAtFrom(LastHeader(h, "Retry-After"), static_cast<long long>(std::time(nullptr)));
    }

    if (conditional && result.httpStatus == 304) {
        result.ok = true;
        result.notModified = true;
        result.failure = FetchFailure::None;
        result.body.clear();
        return result;
    }
    if (result.httpStatus < 200 || result.httpStatus >= 300) {
        result.badStatus = true;
        return fail(FetchFailure::HttpStatus, kFetchHttpStatus + std::to_string(result.httpStatus));
    }
    result.ok = true;
    return result;
}

}  // namespace dom
