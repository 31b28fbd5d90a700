// A stand-in for an older or stripped-down libcurl: the real library with
// curl_easy_setopt refusing the options named in VANTIRO_TEST_REFUSED_CURL_OPTIONS
// (their numbers, separated by commas) as a libcurl that does not know them
// does. Every other function is libcurl's own, found through this library's
// dependency on it. Loaded by the program through VANTIRO_LIBCURL.

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

namespace {

using SetOption = CURLcode (*)(CURL*, CURLoption, ...);

SetOption RealSetOption() {
    static const SetOption real = [] {
        // Already loaded as this library's dependency: this only finds it.
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        return library ? reinterpret_cast<SetOption>(dlsym(library, "curl_easy_setopt")) : nullptr;
    }();
    return real;
}

const std::set<long>& RefusedOptions() {
    static const std::set<long> refused = [] {
        std::set<long> options;
        const char* list = std::getenv("VANTIRO_TEST_REFUSED_CURL_OPTIONS");
        std::istringstream in(list ? list : "");
        std::string number;
        while (std::getline(in, number, ',')) {
            if (!number.empty()) options.insert(std::stol(number));
        }
        return options;
    }();
    return refused;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) CURLcode curl_easy_setopt(CURL* handle,
                                                                            CURLoption option,
                                                                            ...) {
    if (RefusedOptions().count(option) != 0) return CURLE_UNKNOWN_OPTION;
    const SetOption real = RealSetOption();
    if (!real) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode rc;
    // One argument, whose type the option's number range tells.
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        rc = real(handle, option, va_arg(args, long));
    } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
        rc = real(handle, option, va_arg(args, curl_off_t));
    } else {
        rc = real(handle, option, va_arg(args, void*));  // data, callbacks, blobs
    }
    va_end(args);
    return rc;
}
