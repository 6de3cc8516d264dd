// A codec plug-in for the tests. It writes a file section marked with its own
// encoding (which the built-in reader cannot decode) and notes each call in
// "<script>.calls" as "file|folder". A file whose name begins with "fail" is
// refused.
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string BaseName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

bool Append(const std::string& file, const std::string& text) {
    std::FILE* out = std::fopen(file.c_str(), "ab");
    if (!out)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) unsigned char FileEncode(const char* file, const char* script,
                                                                           const char* folder) {
    const std::string name = BaseName(file);
    Append(std::string(script) + ".calls", std::string(file) + "|" + folder + "\n");
    if (name.rfind("fail", 0) == 0)
        return 0;
    const std::string section = "\r\n[EncodedFile-" + std::string(folder) + "-" + name + "]\r\n";
    return Append(script, section + "lines=0\r\nencoding=CodecTest\r\n0=AAAA\r\n") ? 1 : 0;
}
