// Feeds arbitrary bytes as an archive file: opening either refuses it with
// an archive error or gives entries whose data lies inside the file, and
// extraction never writes anything but plain names inside its folder.
#include "services/ZlbArchive.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qs::fuzz::Workspace workspace;
    const std::filesystem::path archivePath = workspace.file("in.arc");
    const std::filesystem::path target = workspace.file("out");
    qs::fuzz::WriteBytes(archivePath.string(), std::string_view(reinterpret_cast<const char*>(data), size));
    std::error_code ignored;
    std::filesystem::remove_all(target, ignored);
    for (bool verify : {true, false}) {
        qs::TZLBArc2 archive;
        archive.VerifyOnOpen = verify;  // without the checksum, the checks behind it are reached
        archive.CheckFileCrc = true;
        try {
            archive.Open(archivePath.string());
            for (int i = 0; i < archive.Count(); ++i) {
                const qs::TZLBEntry& entry = archive.GetEntry(i);
                if (entry.offset < 0 || entry.storedSize > size || static_cast<std::uint64_t>(entry.offset) > size)
                    std::abort();
            }
            archive.ExtractAll(target.string());
        } catch (const qs::QSException&) {
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(archivePath.parent_path()))
        if (entry.path() != archivePath && entry.path() != target)
            std::abort();  // something was written beside the target folder
    return 0;
}
