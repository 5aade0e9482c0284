// A shared library the program opens when one of its functions is first
// called instead of linking it (platform/http/curl_on_demand.cpp,
// platform/crypto/libcrypto_on_demand.cpp): its functions found by name, in a
// table made once.
#pragma once

#include <dlfcn.h>

namespace on_demand {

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
