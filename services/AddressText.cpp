#include "services/AddressText.h"

#include "platform/Text.h"

#include <algorithm>

namespace qs {

namespace {

/// Where the user information of an address ends: its "@", or npos.
struct Authority {
    std::size_t start = 0;    ///< first character after "://"
    std::size_t at = std::string_view::npos;
    std::size_t colon = std::string_view::npos;  ///< the ":" before the password
};

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

/// The user information of an address ("user:password@"). A password that
/// holds a "/" ends the host part for the network library, but it is still
/// a password: a ":" followed by more than a port number, with an "@" after
/// it, marks one too.
Authority AuthorityOf(std::string_view address) {
    Authority a;
    if (const std::size_t scheme = address.find("://"); scheme != std::string_view::npos)
        a.start = scheme + 3;
    else if (address.starts_with("//"))
        a.start = 2;
    const std::size_t end = std::min(address.find_first_of("/?#", a.start), address.size());
    const std::string_view host = address.substr(a.start, end - a.start);
    if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) {
        a.at = a.start + at;
        if (const std::size_t colon = host.substr(0, at).find(':'); colon != std::string_view::npos)
            a.colon = a.start + colon;
        return a;
    }
    const std::size_t colon = host.find(':');
    if (colon == std::string_view::npos || host.starts_with('[') || AllDigits(host.substr(colon + 1)))
        return a;  // no password, an IPv6 address or a port
    if (const std::size_t at = address.find('@', a.start + colon); at != std::string_view::npos) {
        a.at = at;
        a.colon = a.start + colon;
    }
    return a;
}

/// The password an address holds ("" when none).
std::string_view PasswordOf(std::string_view address) {
    const Authority a = AuthorityOf(address);
    return a.colon == std::string_view::npos ? std::string_view() : address.substr(a.colon + 1, a.at - a.colon - 1);
}

}  // namespace

std::string WithoutAddressPassword(const std::string& text, std::string_view address) {
    const std::string_view password = PasswordOf(address);
    if (password.empty())
        return text;
    return ReplaceAll(text, ":" + std::string(password) + "@", ":***@");
}

bool AddressNamesUser(std::string_view address) { return AuthorityOf(address).at != std::string_view::npos; }

std::string HostOfAddress(std::string_view address) {
    // A user and password before the host are no part of it: the test goes
    // to the host, and its texts never show the password.
    const Authority a = AuthorityOf(address);
    const std::size_t start = a.at == std::string_view::npos ? a.start : a.at + 1;
    address.remove_prefix(start);
    return std::string(address.substr(0, address.find_first_of("/?#")));
}

std::string ShownAddress(std::string_view address) {
    const Authority a = AuthorityOf(address);
    if (a.colon == std::string_view::npos)
        return std::string(address);
    return std::string(address.substr(0, a.colon + 1)) + "***" + std::string(address.substr(a.at));
}

std::string HideAddressPasswords(std::string_view text) {
    std::string out;
    std::size_t copied = 0;
    // The next address is looked for after the hidden part, which may itself
    // hold a "://".
    for (std::size_t pos = text.find("://"); pos != std::string_view::npos;
         pos = text.find("://", std::max(pos + 3, copied))) {
        // In a line an address ends where its item ends. A blank does not end
        // it: an item keeps its blanks, and a password may hold one.
        const std::size_t end = std::min(text.find_first_of("\t\r\n,\"", pos), text.size());
        const Authority a = AuthorityOf(text.substr(pos, end - pos));
        if (a.colon == std::string_view::npos)
            continue;
        out.append(text.substr(copied, pos + a.colon + 1 - copied)).append("***");
        copied = pos + a.at;
    }
    out.append(text.substr(copied));
    return out;
}

void HideAddressPasswordsIn(std::string& text) {
    // "@" first: memchr finds it, or its absence, fastest.
    if (text.find('@') != std::string::npos && text.find("://") != std::string::npos)
        text = HideAddressPasswords(text);
}

std::string RequestAddress(std::string_view address) {
    std::string out;
    out.reserve(address.size());
    for (const char ch : address) {
        if (ch == ' ')
            out += "%20";
        else if (ch == '#')
            out += "%23";
        else
            out += ch;
    }
    return out;
}

std::string PercentEncodedPath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace qs
