// Libraries the program loads when a call first needs them, not at start-up
// (services/CurlOnDemand.cpp, services/CryptoOnDemand.cpp): most runs never
// call them, and mapping and relocating them would cost every start.
#pragma once

#include <dlfcn.h>

namespace qs {

/// Loads a library for good: what it hands out may live as long as the
/// program. Null when it cannot be loaded.
inline void* LoadLibraryForGood(const char* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

/// One entry point of a loaded library; null when the library or the entry
/// point is missing.
template <typename Function>
void FindEntry(void* library, const char* name, Function& function) {
    function = library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

}  // namespace qs
