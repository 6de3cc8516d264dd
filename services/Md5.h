// MD5 digests (RFC 1321) as 32 lower-case hexadecimal digits: the key that
// tells when a variable store must be refilled from its file, and the value
// scripts ask for.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace qs {

/// The digest of the file's bytes. Empty (and the last error set) when the
/// file cannot be read; folders, pipes and devices are refused, since a device
/// may never end.
std::string FileMD5(std::string_view file);
/// The digest of the text's bytes.
std::string StringMD5(std::string_view text);

/// The digest of bytes that arrive in pieces (a download checked as it is
/// written, without reading the file again).
class Md5Stream {
public:
    Md5Stream();
    ~Md5Stream();
    Md5Stream(const Md5Stream&) = delete;
    Md5Stream& operator=(const Md5Stream&) = delete;
    void Add(const void* data, std::size_t size);
    /// The hexadecimal digest of everything added; empty when the library
    /// failed on the way. Ends the stream.
    std::string Hex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace qs
