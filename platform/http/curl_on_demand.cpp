// libcurl is opened by the first GET, not at the program's start: it brings
// some thirty libraries of its own (TLS, Kerberos, LDAP, SSH ...) that a
// program without an update check or download never needs. The functions of
// libcurl that http_get.cpp calls are defined here and forward to the library;
// the programs do not link it. When it cannot be opened every call fails as
// libcurl itself fails without memory (null handles, CURLE_FAILED_INIT).
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>

#include "platform/library/on_demand_library.h"

namespace {

struct CurlFunctions {
  decltype(&curl_global_init) globalInit;
  decltype(&curl_easy_init) easyInit;
  decltype(&curl_easy_cleanup) easyCleanup;
  CURLcode (*easySetopt)(CURL *, CURLoption, ...);
  CURLcode (*easyGetinfo)(CURL *, CURLINFO, ...);
  decltype(&curl_multi_init) multiInit;
  decltype(&curl_multi_cleanup) multiCleanup;
  decltype(&curl_multi_add_handle) multiAddHandle;
  decltype(&curl_multi_remove_handle) multiRemoveHandle;
  decltype(&curl_multi_perform) multiPerform;
  decltype(&curl_multi_wait) multiWait;
  decltype(&curl_multi_info_read) multiInfoRead;
};

using on_demand::Find;

CurlFunctions Open() {
  CurlFunctions f = {};
  void *library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return f;
  if (!Find(library, "curl_global_init", &f.globalInit) || !Find(library, "curl_easy_init", &f.easyInit) ||
      !Find(library, "curl_easy_cleanup", &f.easyCleanup) || !Find(library, "curl_easy_setopt", &f.easySetopt) ||
      !Find(library, "curl_easy_getinfo", &f.easyGetinfo) || !Find(library, "curl_multi_init", &f.multiInit) ||
      !Find(library, "curl_multi_cleanup", &f.multiCleanup) ||
      !Find(library, "curl_multi_add_handle", &f.multiAddHandle) ||
      !Find(library, "curl_multi_remove_handle", &f.multiRemoveHandle) ||
      !Find(library, "curl_multi_perform", &f.multiPerform) || !Find(library, "curl_multi_wait", &f.multiWait) ||
      !Find(library, "curl_multi_info_read", &f.multiInfoRead)) {
    // The library stays open: it is the one the process would have linked.
    return {};
  }
  return f;
}

// The library's functions, opened once by the first caller; null members
// when it could not be opened.
const CurlFunctions &Curl() {
  return on_demand::Once<CurlFunctions, Open>();
}

}  // namespace

// The names are in parentheses: curl.h may define the variadic ones as
// type-checking macros.
extern "C" {

CURLcode(curl_global_init)(long flags) {
  return Curl().globalInit ? Curl().globalInit(flags) : CURLE_FAILED_INIT;
}

CURL *(curl_easy_init)() {
  return Curl().easyInit ? Curl().easyInit() : nullptr;
}

void(curl_easy_cleanup)(CURL *easy) {
  if (easy != nullptr) Curl().easyCleanup(easy);
}

// The declarations end their named parameters with an enum, as libcurl's own
// definitions do; the argument after it is read as they read it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wvarargs"

// One argument follows the option; its type is given by the option's range.
CURLcode(curl_easy_setopt)(CURL *easy, CURLoption option, ...) {
  if (easy == nullptr) return CURLE_BAD_FUNCTION_ARGUMENT;
  va_list arguments;
  va_start(arguments, option);
  CURLcode code;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    code = Curl().easySetopt(easy, option, va_arg(arguments, long));
  } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
    code = Curl().easySetopt(easy, option, va_arg(arguments, curl_off_t));
  } else {
    code = Curl().easySetopt(easy, option, va_arg(arguments, void *));
  }
  va_end(arguments);
  return code;
}

// Every kind of information is written through one pointer.
CURLcode(curl_easy_getinfo)(CURL *easy, CURLINFO info, ...) {
  if (easy == nullptr) return CURLE_BAD_FUNCTION_ARGUMENT;
  va_list arguments;
  va_start(arguments, info);
  CURLcode code = Curl().easyGetinfo(easy, info, va_arg(arguments, void *));
  va_end(arguments);
  return code;
}

#pragma GCC diagnostic pop

CURLM *(curl_multi_init)() {
  return Curl().multiInit ? Curl().multiInit() : nullptr;
}

CURLMcode(curl_multi_cleanup)(CURLM *multi) {
  return multi != nullptr ? Curl().multiCleanup(multi) : CURLM_BAD_HANDLE;
}

CURLMcode(curl_multi_add_handle)(CURLM *multi, CURL *easy) {
  return multi != nullptr ? Curl().multiAddHandle(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode(curl_multi_remove_handle)(CURLM *multi, CURL *easy) {
  return multi != nullptr ? Curl().multiRemoveHandle(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode(curl_multi_perform)(CURLM *multi, int *running) {
  return multi != nullptr ? Curl().multiPerform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode(curl_multi_wait)(CURLM *multi, struct curl_waitfd *extra, unsigned int count, int timeoutMs, int *ready) {
  return multi != nullptr ? Curl().multiWait(multi, extra, count, timeoutMs, ready) : CURLM_BAD_HANDLE;
}

CURLMsg *(curl_multi_info_read)(CURLM *multi, int *left) {
  return multi != nullptr ? Curl().multiInfoRead(multi, left) : nullptr;
}

}  // extern "C"
