/*
 * Gives an exception's class name: the program's own exceptions report their name, and any other
 * exception gets its demangled C++ type name.
 */
#include "platform/QSException.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace qs {

std::string ExceptionClassName(const std::exception& e) {
    if (auto own = dynamic_cast<const QSException*>(&e))
        return own->className();
    const char* mangled = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    // If demangling fails, the raw type name from typeid is returned instead.
    return status == 0 && demangled ? demangled.get() : mangled;
}

}  // namespace qs
