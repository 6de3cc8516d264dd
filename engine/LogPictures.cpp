/*
 * Maps each picture name to a function giving its PNG bytes through one fixed table, and serves
 * either those bytes or a data: URI built from them. LogPictureBytes scans the table in order on
 * every call. LogPictureUri builds every URI once, on its first call, into a function-local map
 * and afterwards only looks names up. An unknown name gets an empty view or a reference to an
 * empty string.
 */
#include "engine/LogPictures.h"

#include "services/Base64.h"

#include <map>

namespace qs {

// Generated from resources/pictures/*.png at build time.
std::string_view LogPicture_accept();
std::string_view LogPicture_app();
std::string_view LogPicture_blank();
std::string_view LogPicture_clock();
std::string_view LogPicture_code();
std::string_view LogPicture_cross();
std::string_view LogPicture_ignore();
std::string_view LogPicture_info();
std::string_view LogPicture_logo();
std::string_view LogPicture_parameter();
std::string_view LogPicture_script();
std::string_view LogPicture_warning();

namespace {

struct Picture {
    std::string_view name;
    std::string_view (*bytes)();
};

// Names are matched exactly, so the case of a name must be as written here.
constexpr Picture kPictures[] = {
    {"accept", LogPicture_accept}, {"app", LogPicture_app},       {"blank", LogPicture_blank},
    {"clock", LogPicture_clock},   {"code", LogPicture_code},     {"cross", LogPicture_cross},
    {"ignore", LogPicture_ignore}, {"info", LogPicture_info},     {"logo", LogPicture_logo},
    {"parameter", LogPicture_parameter}, {"script", LogPicture_script}, {"warning", LogPicture_warning},
};

/// Base64 as data: URIs expect it, padded with "=" to whole groups of four.
std::string PaddedBase64(std::string_view bytes) {
    std::string text = Base64Encode(bytes);
    // For an encoded text of 6 characters, (4 - 2) % 4 adds 2 "="; for 8 characters, (4 - 0) % 4
    // is 0, so a whole text gains nothing.
    text.append((4 - text.size() % 4) % 4, '=');
    return text;
}

}  // namespace

std::string_view LogPictureBytes(std::string_view name) {
    for (const Picture& picture : kPictures)
        if (picture.name == name)
            return picture.bytes();
    return {};
}

const std::string& LogPictureUri(std::string_view name) {
    // std::less<> lets find take the string_view name directly, without building a std::string for
    // each lookup.
    static const std::map<std::string, std::string, std::less<>> uris = [] {
        std::map<std::string, std::string, std::less<>> made;
        for (const Picture& picture : kPictures)
            made.emplace(picture.name, "data:image/png;base64," + PaddedBase64(picture.bytes()));
        return made;
    }();
    // The result is a reference that outlives the call, so a miss returns this static empty string
    // rather than a temporary.
    static const std::string none;
    const auto found = uris.find(name);
    return found == uris.end() ? none : found->second;
}

}  // namespace qs
