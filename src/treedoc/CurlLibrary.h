#pragma once
// libcurl, opened when the first download needs it instead of when the
// program starts: linking it brings some thirty libraries (TLS stacks, LDAP,
// Kerberos, SSH, HTTP/2) whose loading and constructors cost more than a
// whole window-free command that never touches the network. Every libcurl
// call of the program goes through the functions here.

#include <curl/curl.h>

#include <string>

namespace dom {

// The libcurl functions the fetcher calls, typed from libcurl's own
// declarations, so the compiler still checks each call against them.
struct CurlFunctions {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_version_info) version_info = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_header) easy_header = nullptr;
    decltype(&curl_easy_reset) easy_reset = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_share_init) share_init = nullptr;
    decltype(&curl_share_setopt) share_setopt = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_set) url_set = nullptr;
    decltype(&curl_url_get) url_get = nullptr;
    decltype(&curl_url_cleanup) url_cleanup = nullptr;
    decltype(&curl_free) free = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

struct CurlLibrary {
    // Null when the library could not be opened or set up.
    const CurlFunctions* functions = nullptr;
    // Why not, in the words a user reads in the tree; empty when it worked.
    std::string error;
};

// Opens libcurl and runs its global set-up, once per process, on whichever
// thread asks first; a thread that asks meanwhile waits for that, so no
// libcurl call can overlap the set-up. Later calls cost an atomic load.
// The library is "libcurl.so.4", or the file VANTIRO_LIBCURL names, read the
// first time, for a system whose libcurl goes by another name; that name must
// be an absolute path, or no download can start.
const CurlLibrary& OpenCurlLibrary();

// The opened library's functions; only after OpenCurlLibrary() succeeded.
const CurlFunctions& Curl();

// Starts opening libcurl on a thread of its own and returns at once, for a
// program that will download soon: the window, whose web engine keeps the UI
// thread waiting at start anyway. Opened on the first download instead, it
// holds the dynamic loader's lock while the UI thread needs it for the page.
void OpenCurlLibraryInBackground();

}  // namespace dom
