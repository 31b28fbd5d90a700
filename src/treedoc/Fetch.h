#pragma once
// Fetching a document over HTTP(S) with libcurl, bounded in every direction:
// http and https only (redirects too), a redirect limit, connect, stall and
// total timeouts, and a cap on the decoded bytes.

#include <atomic>
#include <cstddef>
#include <string>

namespace dom {

struct FetchLimits {
    long maxRedirects = 5;
    long connectTimeoutSeconds = 15;
    long totalTimeoutSeconds = 120;
    // A transfer slower than lowSpeedBytes per second for lowSpeedSeconds is a stall.
    long lowSpeedBytes = 1;
    long lowSpeedSeconds = 30;
    size_t maxBytes = 64u * 1024 * 1024;
    // Local documents are the user's own, so the cap is only a guard against a
    // runaway file; it is not applied to the network.
    size_t maxFileBytes = size_t(1) << 30;
};

struct FetchResult {
    bool ok = false;
    std::string body;
    long httpStatus = 0;
    std::string effectiveUrl;
    std::string error;  // curl's reason, or "HTTP <status>", when !ok
    bool tooLarge = false;
    bool badStatus = false;  // the transfer worked but the status was not 2xx
};

// The limits every fetch uses; tests and the command-line modes may lower them.
FetchLimits& DefaultFetchLimits();

// Set once when the program is shutting down: running transfers stop at their
// next progress callback.
std::atomic<bool>& FetchCancelFlag();

// libcurl's global set-up; part of InitializeDomService.
void InitializeFetch();

FetchResult FetchUrl(const std::string& url, const FetchLimits& limits = DefaultFetchLimits());

}  // namespace dom
