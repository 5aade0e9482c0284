// A shared library the program opens when one of its functions is first
// called instead of linking it (platform/http/curl_on_demand.cpp,
// platform/crypto/libcrypto_on_demand.cpp, platform/wlan/gio_on_demand.cpp):
// its functions found by name, in a table made once.
#pragma once

#include <dlfcn.h>

namespace on_demand {

// The library's references to itself and to the libraries it brings are
// bound within them first: loaded after all of the program's libraries, it
// would otherwise search them all for each. The sanitizers' runtimes refuse
// that binding (their builds link the libraries, which are then loaded
// already).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kBindWithin = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int kBindWithin = 0;
#else
constexpr int kBindWithin = RTLD_DEEPBIND;
#endif
#else
constexpr int kBindWithin = RTLD_DEEPBIND;
#endif

// The library of that name, opened locally, its functions bound when first
// called; null when it cannot be opened.
inline void *Open(const char *soname) {
  return dlopen(soname, RTLD_LAZY | RTLD_LOCAL | kBindWithin);
}

// function = the library's function of that name; false when it has none.
template <class Function>
bool Find(void *library, const char *name, Function *function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

// The table Open makes, made by the first caller on any thread and kept.
template <class Functions, Functions (*Open)()>
const Functions &Once() {
  static const Functions functions = Open();
  return functions;
}

}  // namespace on_demand
