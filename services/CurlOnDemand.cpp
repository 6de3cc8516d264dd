// libcurl, loaded by the first request that needs it. Its library and the
// thirty it pulls in (TLS, Kerberos, LDAP, SSH, ...) cost several
// milliseconds at every start of the program, and most runs never go on the
// network. The program does not link libcurl: these definitions stand in for
// the entry points it calls and hand each call on to the loaded library.
#include "services/LibraryOnDemand.h"

#include <curl/curl.h>

#include <cstdarg>

namespace {

using qs::FindEntry;
using qs::LoadLibraryForGood;

struct CurlLibrary {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;

    bool Loaded() const {
        return globalInit && easyInit && easySetopt && easyPerform && easyGetinfo && easyCleanup && easyStrerror;
    }
};

/// The library's entry points; all null when it cannot be loaded, so every
/// request fails as one that libcurl could not start.
const CurlLibrary& Curl() {
    static const CurlLibrary curl = [] {
        CurlLibrary found;
        void* library = LoadLibraryForGood("libcurl.so.4");
        FindEntry(library, "curl_global_init", found.globalInit);
        FindEntry(library, "curl_easy_init", found.easyInit);
        FindEntry(library, "curl_easy_setopt", found.easySetopt);
        FindEntry(library, "curl_easy_perform", found.easyPerform);
        FindEntry(library, "curl_easy_getinfo", found.easyGetinfo);
        FindEntry(library, "curl_easy_cleanup", found.easyCleanup);
        FindEntry(library, "curl_easy_strerror", found.easyStrerror);
        return found.Loaded() ? found : CurlLibrary{};
    }();
    return curl;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    return Curl().Loaded() ? Curl().globalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() { return Curl().Loaded() ? Curl().easyInit() : nullptr; }

// Only a handle made by curl_easy_init reaches the calls below, so the
// library is loaded there.

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    // The option's number tells the type of its one argument, as libcurl
    // itself reads it.
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = Curl().easySetopt(curl, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = Curl().easySetopt(curl, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = Curl().easySetopt(curl, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = Curl().easySetopt(curl, option, va_arg(arguments, curl_off_t));
    else
        result = Curl().easySetopt(curl, option, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

CURLcode curl_easy_perform(CURL* curl) { return Curl().easyPerform(curl); }

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    // Every piece of information is written through a pointer.
    va_list arguments;
    va_start(arguments, info);
    const CURLcode result = Curl().easyGetinfo(curl, info, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

void curl_easy_cleanup(CURL* curl) {
    if (curl)
        Curl().easyCleanup(curl);
}

const char* curl_easy_strerror(CURLcode code) {
    return Curl().Loaded() ? Curl().easyStrerror(code) : "The network library (libcurl.so.4) could not be loaded.";
}

}  // extern "C"
