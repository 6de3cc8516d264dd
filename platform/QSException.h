// Base of the program's own exceptions. Each class names itself so that
// messages can say which kind of error happened ("EInOutError: ...").
#pragma once

#include <stdexcept>
#include <string>

namespace qs {

class QSException : public std::runtime_error {
public:
    explicit QSException(const std::string& message) : std::runtime_error(message) {}
    virtual const char* className() const noexcept { return "QSException"; }
};

/// A file could not be opened, read or written; carries the Windows error code.
class EInOutError : public QSException {
public:
    EInOutError(const std::string& message, unsigned code) : QSException(message), code_(code) {}
    const char* className() const noexcept override { return "EInOutError"; }
    unsigned code() const noexcept { return code_; }

private:
    unsigned code_;
};

/// A file that must exist does not.
class EFileNotFound : public EInOutError {
public:
    using EInOutError::EInOutError;
    const char* className() const noexcept override { return "EFileNotFound"; }
};

/// The class name of any exception: our own classes name themselves, others
/// give their demangled C++ type name.
std::string ExceptionClassName(const std::exception& e);

}  // namespace qs
