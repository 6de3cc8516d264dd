// The program's entry. The build runner and the windows attach here as they
// land; for now the program answers --version and --help.
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kUsage =
    "Usage: quillstack [file | /open=file | /edit=file | /read=file | /run=file [switches]]\n"
    "\n"
    "  file            show a script's title, logo and description\n"
    "  /open=file      the same\n"
    "  /edit=file      open a script in the script editor\n"
    "  /read=file      show a script's source text\n"
    "  /run=file       build a project or script unattended; switches:\n"
    "                  /target=folder /source=folder /iso=file /title=text\n"
    "                  /log=file /showlog /debug /beep /x=n /y=n /transparency=n\n"
    "  --help          show this text\n"
    "  --version       show the program's version\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Quillstack %s\n", QS_VERSION_TEXT);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    std::fputs(kUsage, stderr);
    return argc > 1 ? 2 : 0;
}
