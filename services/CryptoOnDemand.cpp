// libcrypto, loaded by the first digest that needs it. The program only
// asks it for MD5 (downloads and attachments checked against their sums),
// and mapping and relocating the library cost every start of the program
// about a millisecond. These definitions stand in for the entry points the
// program calls and hand each call on to the loaded library.
#include "services/LibraryOnDemand.h"

#include <openssl/evp.h>

namespace {

using qs::FindEntry;
using qs::LoadLibraryForGood;

struct CryptoLibrary {
    decltype(&EVP_MD_CTX_new) contextNew = nullptr;
    decltype(&EVP_MD_CTX_free) contextFree = nullptr;
    decltype(&EVP_md5) md5 = nullptr;
    decltype(&EVP_DigestInit_ex) digestInit = nullptr;
    decltype(&EVP_DigestUpdate) digestUpdate = nullptr;
    decltype(&EVP_DigestFinal_ex) digestFinal = nullptr;

    bool Loaded() const { return contextNew && contextFree && md5 && digestInit && digestUpdate && digestFinal; }
};

/// The library's entry points; all null when it cannot be loaded, so every
/// digest fails as one the library could not compute.
const CryptoLibrary& Crypto() {
    static const CryptoLibrary crypto = [] {
        CryptoLibrary found;
        void* library = LoadLibraryForGood("libcrypto.so.3");
        FindEntry(library, "EVP_MD_CTX_new", found.contextNew);
        FindEntry(library, "EVP_MD_CTX_free", found.contextFree);
        FindEntry(library, "EVP_md5", found.md5);
        FindEntry(library, "EVP_DigestInit_ex", found.digestInit);
        FindEntry(library, "EVP_DigestUpdate", found.digestUpdate);
        FindEntry(library, "EVP_DigestFinal_ex", found.digestFinal);
        return found.Loaded() ? found : CryptoLibrary{};
    }();
    return crypto;
}

}  // namespace

extern "C" {

EVP_MD_CTX* EVP_MD_CTX_new(void) { return Crypto().Loaded() ? Crypto().contextNew() : nullptr; }

void EVP_MD_CTX_free(EVP_MD_CTX* context) {
    if (context && Crypto().Loaded())
        Crypto().contextFree(context);
}

const EVP_MD* EVP_md5(void) { return Crypto().Loaded() ? Crypto().md5() : nullptr; }

int EVP_DigestInit_ex(EVP_MD_CTX* context, const EVP_MD* type, ENGINE* engine) {
    return Crypto().Loaded() ? Crypto().digestInit(context, type, engine) : 0;
}

int EVP_DigestUpdate(EVP_MD_CTX* context, const void* data, size_t count) {
    return Crypto().Loaded() ? Crypto().digestUpdate(context, data, count) : 0;
}

int EVP_DigestFinal_ex(EVP_MD_CTX* context, unsigned char* digest, unsigned int* size) {
    return Crypto().Loaded() ? Crypto().digestFinal(context, digest, size) : 0;
}

}  // extern "C"
