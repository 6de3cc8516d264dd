/*
 * Computes MD5 digests with OpenSSL's EVP interface. Md5Digest wraps one context and remembers
 * whether any library call failed, so Hex gives an empty string after any failure. FileMD5 opens
 * the file, refuses anything that is not a regular file and feeds it in 256 KiB blocks. StringMD5
 * feeds the text in one call. Md5Stream keeps an Md5Digest behind a private struct, so OpenSSL
 * stays out of its header.
 */
#include "services/Md5.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qs {

namespace {

constexpr size_t kReadBlock = 256 * 1024;

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

class Md5Digest {
public:
    Md5Digest() : context_(EVP_MD_CTX_new()) {
        // ok_ stays false when allocation or initialisation fails, and Add then never touches the
        // context.
        ok_ = context_ && EVP_DigestInit_ex(context_.get(), EVP_md5(), nullptr) == 1;
    }
    void Add(const void* data, size_t size) {
        // The && stops further updates once any call has failed.
        ok_ = ok_ && EVP_DigestUpdate(context_.get(), data, size) == 1;
    }
    /// The hexadecimal digest; empty when the library failed on the way.
    std::string Hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        // Finishing ends the context. MD5 gives 16 bytes, so the result is 32 digits.
        if (!ok_ || EVP_DigestFinal_ex(context_.get(), digest, &size) != 1)
            return {};
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string hex;
        hex.reserve(size * 2);
        for (unsigned int i = 0; i < size; ++i) {
            // A byte of 0xA7 is written as "a" then "7".
            hex += kDigits[digest[i] >> 4];
            hex += kDigits[digest[i] & 0x0F];
        }
        return hex;
    }

private:
    DigestContext context_;
    bool ok_ = false;
};

class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    // A failed open gives a negative descriptor, which is not closed.
    ~FileHandle() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::string FileMD5(std::string_view file) {
    std::string host = ResolvePath(file);
    // A path that cannot be resolved gives an empty digest; no error is set here.
    if (host.empty())
        return {};
    // Non-blocking so that a FIFO cannot stall the open; it is refused below.
    FileHandle handle(::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (handle.get() < 0) {
        SetLastErrorForPath(errno, host);
        return {};
    }
    struct stat st {};
    // A FIFO opened without blocking reaches this point and is refused here, as are folders and
    // devices; a failing fstat is reported the same way.
    if (::fstat(handle.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    Md5Digest digest;
    std::vector<char> block(kReadBlock);
    for (;;) {
        ssize_t n = ::read(handle.get(), block.data(), block.size());
        // A read cut short by a signal is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastErrorFromErrno(errno);
            return {};
        }
        // End of file. An empty file yields the digest of zero bytes.
        if (n == 0)
            break;
        digest.Add(block.data(), static_cast<size_t>(n));
    }
    return digest.Hex();
}

struct Md5Stream::Context {
    Md5Digest digest;
};

Md5Stream::Md5Stream() : context_(std::make_unique<Context>()) {}
Md5Stream::~Md5Stream() = default;
void Md5Stream::Add(const void* data, std::size_t size) { context_->digest.Add(data, size); }
std::string Md5Stream::Hex() { return context_->digest.Hex(); }

std::string StringMD5(std::string_view text) {
    Md5Digest digest;
    digest.Add(text.data(), text.size());
    return digest.Hex();
}

}  // namespace qs
