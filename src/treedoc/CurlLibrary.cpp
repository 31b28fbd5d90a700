#include "treedoc/CurlLibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "treedoc/FetchTexts.h"

namespace dom {

namespace {

constexpr const char* kDefaultLibrary = "libcurl.so.4";

// The cast takes its type from the slot, so the slot must be declared with the signature of the
// named function. A missing symbol leaves it untouched.
template <typename Function>
bool Resolve(void* library, const char* name, Function& slot) {
    void* symbol = dlsym(library, name);
    if (!symbol) return false;
    slot = reinterpret_cast<Function>(symbol);
    return true;
}

// Stops at the first missing symbol, so dlerror then speaks of that one. A library lacking any of
// these functions is refused as a whole.
bool ResolveAll(void* library, CurlFunctions& f) {
    return Resolve(library, "curl_global_init", f.global_init) &&
           Resolve(library, "curl_version_info", f.version_info) &&
           Resolve(library, "curl_easy_init", f.easy_init) &&
           Resolve(library, "curl_easy_setopt", f.easy_setopt) &&
           Resolve(library, "curl_easy_perform", f.easy_perform) &&
           Resolve(library, "curl_easy_getinfo", f.easy_getinfo) &&
           Resolve(library, "curl_easy_header", f.easy_header) &&
           Resolve(library, "curl_easy_reset", f.easy_reset) &&
           Resolve(library, "curl_easy_cleanup", f.easy_cleanup) &&
           Resolve(library, "curl_easy_strerror", f.easy_strerror) &&
           Resolve(library, "curl_share_init", f.share_init) &&
           Resolve(library, "curl_share_setopt", f.share_setopt) &&
           Resolve(library, "curl_url", f.url) && Resolve(library, "curl_url_set", f.url_set) &&
           Resolve(library, "curl_url_get", f.url_get) &&
           Resolve(library, "curl_url_cleanup", f.url_cleanup) &&
           Resolve(library, "curl_free", f.free) &&
           Resolve(library, "curl_slist_append", f.slist_append) &&
           Resolve(library, "curl_slist_free_all", f.slist_free_all);
}

std::string DlError() {
    const char* text = dlerror();
    return text ? text : "?";
}

// The library stays open until the process ends: handles, the share object
// and libcurl's global state live as long as the process does.
CurlLibrary Open() {
    static CurlFunctions functions;
    CurlLibrary result;
    const char* chosen = std::getenv("VANTIRO_LIBCURL");
    // A relative name would be looked up in the loader's search path or
    // against the working directory, which some modes change to the data
    // folder: the same setting would open different files.
    if (chosen && *chosen && chosen[0] != '/') {
        result.error = std::string(kFetchNoLibrary) + kFetchLibraryNotAbsolute + chosen;
        return result;
    }
    const char* name = chosen && *chosen ? chosen : kDefaultLibrary;
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        result.error = kFetchNoLibrary + DlError();
        return result;
    }
    if (!ResolveAll(library, functions)) {
        result.error = kFetchNoLibrary + DlError();
        dlclose(library);
        return result;
    }
    const CURLcode rc = functions.global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK) {
        result.error = kFetchNoLibrary + std::string(functions.easy_strerror(rc));
        return result;
    }
    result.functions = &functions;
    return result;
}

}  // namespace

// Callers that arrive during the opening wait for it to finish. A failure is kept as well: later
// calls return the same error without another try.
const CurlLibrary& OpenCurlLibrary() {
    static std::once_flag once;
    static CurlLibrary library;
    std::call_once(once, [] { library = Open(); });
    return library;
}

// Check that OpenCurlLibrary().functions is not null before calling this; after a failed opening
// there is no table to refer to.
const CurlFunctions& Curl() { return *OpenCurlLibrary().functions; }

// Returns without waiting. A download that starts meanwhile waits inside OpenCurlLibrary, whose
// own flag keeps the work from being done twice.
void OpenCurlLibraryInBackground() {
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            std::thread([] { OpenCurlLibrary(); }).detach();
        } catch (const std::system_error&) {
            // No thread to spare: the first download opens it.
        }
    });
}

}  // namespace dom
