#pragma once
// Fetching a document over HTTP(S) with libcurl, bounded in every direction:
// http and https only (redirects too), a redirect limit, connect, stall and
// total timeouts, and a cap on the decoded bytes. Conditional requests with
// the validators of an earlier reply; connections, DNS answers and TLS
// sessions are reused from one fetch to the next. Safe on any thread.
// libcurl itself is opened by the first fetch (treedoc/CurlLibrary.h); when
// it cannot be, every fetch fails with FetchFailure::Other and says why.

#include <atomic>
#include <cstddef>
#include <string>

namespace dom {

struct FetchLimits {
    long maxRedirects = 5;
    long connectTimeoutSeconds = 15;
    long totalTimeoutSeconds = 120;
    // A transfer slower than lowSpeedBytes per second for lowSpeedSeconds is
    // a stall and ends then: a server trickling a byte a second would
    // otherwise hold its worker until the total timeout.
    long lowSpeedBytes = 1024;
    long lowSpeedSeconds = 30;
    size_t maxBytes = 64u * 1024 * 1024;
    // Local documents are the user's own, so the cap is only a guard against a
    // runaway file; it is not applied to the network.
    size_t maxFileBytes = size_t(1) << 30;
};

// What an earlier reply said about its document, sent back so that the
// server may answer 304 when nothing changed.
struct Validators {
    std::string etag;          // sent as If-None-Match
    std::string lastModified;  // sent as If-Modified-Since
    bool Empty() const { return etag.empty() && lastModified.empty(); }
};

// Why a fetch failed, for callers that act on the kind of failure.
enum class FetchFailure {
    None,
    NotWeb,  // not an http or https location
    HostNotFound,
    Refused,     // nobody listening, or the connection was refused
    TimedOut,    // connect or total timeout
    TooSlow,     // below the useful rate for the stall time, once a reply began
    NoResponse,  // connected, and no byte of a reply for the stall time
    Tls,         // handshake or certificate failure
    CutShort,    // the connection ended before the whole reply came
    NoAnswer,    // the server closed the connection without a reply
    TooLarge,
    HttpStatus,  // the transfer worked, the status was not 2xx (nor an expected 304)
    Redirects,   // too many redirects, or one to another protocol
    Cancelled,
    Other,
};

struct FetchResult {
    bool ok = false;
    // The server answered 304 to our validators: the body is empty and the
    // caller's copy is still current. `ok` is true as well.
    bool notModified = false;
    std::string body;
    long httpStatus = 0;
    std::string effectiveUrl;
    // From the final reply; empty when it had none.
    std::string contentType;
    std::string etag;
    std::string lastModified;
    std::string contentLocation;  // as the reply wrote it, maybe relative
    // The document has moved for good: set, to where the redirects ended,
    // when the reply worked and every redirect on the way was permanent (301
    // or 308). A 302 or 307 anywhere in the chain leaves it empty.
    std::string movedTo;
    // A 429 or 503 that said when to ask again (Retry-After, in seconds or as
    // an HTTP date): that moment in seconds since the epoch, at most
    // kMaxRetryAfterSeconds from now. 0 when the reply said nothing usable.
    long long retryAt = 0;
    // The reason in Chinese, the words a user reads in the tree, when !ok.
    std::string error;
    FetchFailure failure = FetchFailure::None;
    bool tooLarge = false;
    bool badStatus = false;  // the transfer worked but the status was not 2xx
};

// A server asking for a longer wait is waited for this long (a week): a
// feed is not given up for a year because of one reply.
inline constexpr long long kMaxRetryAfterSeconds = 7LL * 24 * 60 * 60;

// The moment a Retry-After value names, given the time now (both in seconds
// since the epoch): delay-seconds or an HTTP date (IMF-fixdate, RFC 850 or
// asctime form), capped at kMaxRetryAfterSeconds from now and never before
// now. 0 when the value is neither.
long long RetryAtFrom(const std::string& value, long long now);

// The limits every fetch uses; tests and the command-line modes may lower them.
FetchLimits& DefaultFetchLimits();

// Set once when the program is shutting down: running transfers stop at their
// next progress callback.
std::atomic<bool>& FetchCancelFlag();

// "Vantiro/<version> (...) libcurl/<version>", sent with every request.
// Opens libcurl to learn its version; without it, no libcurl part.
const std::string& UserAgent();

FetchResult FetchUrl(const std::string& url, const FetchLimits& limits = DefaultFetchLimits());
FetchResult FetchUrl(const std::string& url, const Validators& validators,
                     const FetchLimits& limits = DefaultFetchLimits());

}  // namespace dom
