// Addresses as the program shows and requests them: the host of an address,
// its password hidden wherever an address may be shown, and the encoding of
// names that go into a request.
#pragma once

#include <string>
#include <string_view>

namespace qs {

/// The host part of an address: the text after "://" (all of it when there
/// is none) and after a "user:password@", up to the first "/", "?" or "#".
/// A port stays on it ("host:8080").
std::string HostOfAddress(std::string_view address);

/// The address as it may be shown in a log line, a developer log or a window:
/// a password written into it ("http://user:secret@host/") becomes "***", so
/// the user name still tells which account was used.
std::string ShownAddress(std::string_view address);
/// A text that may quote addresses (a script line logged as written, a log
/// line, a message) with the password of each hidden as ShownAddress hides
/// it. An address ends where its item does (a comma, a double quote, a tab
/// or a line break); blanks belong to it, as a password may hold one.
std::string HideAddressPasswords(std::string_view text);
/// HideAddressPasswords in place, for texts that pass by in great numbers:
/// one that cannot hold a password in an address (no "@" or no "://") is
/// left as it is, without a copy.
void HideAddressPasswordsIn(std::string& text);
/// A text of the network library, which may quote the address it was given,
/// with the address's password hidden. Only the password where the address
/// holds it goes: a short one ("1") also stands in host names, ports and
/// words of the text, which stay as they are.
std::string WithoutAddressPassword(const std::string& text, std::string_view address);
/// True when the address names a user ("ftp://user@host/", with or without
/// a password).
bool AddressNamesUser(std::string_view address);

/// The address as it is requested. Blanks become "%20" and a "#" becomes
/// "%23": a download names a file, and a name may hold a "#" (a fragment
/// would only cut the name short and fetch another file).
std::string RequestAddress(std::string_view address);

/// A relative path as part of an address: every byte other than letters,
/// digits, "-._~" and the "/" separators is percent-encoded, so "#", "?",
/// "%" and blanks in names still lead to the file.
std::string PercentEncodedPath(std::string_view path);

}  // namespace qs
