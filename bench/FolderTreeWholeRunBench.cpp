// Whole console runs that put many files into one folder, against the tool a
// user would otherwise run for the same work, in interleaved pairs, each at
// two sizes four times apart:
//  - DirCopy of a folder of 5,000 and of 20,000 small files against `cp -r`;
//  - Expand of a cabinet of 5,000 and of 20,000 small files against
//    `gcab -x`;
//  - Encode of a folder of 1,000 and of 4,000 small files into a script
//    against python3 packing each with zlib and writing it as Base64 lines;
//  - ExtractAllFiles of those attachments against python3 reading its own
//    Base64 lines back and unpacking each file;
//  - a script of 1,000 and of 4,000 lines that each make a new file
//    (FileCreateBlank) or folder (DirMake) in one folder, against bash
//    making the same entries one command at a time.
// Goal: four times the files, about four times the time ("growth", the
// program's median at the large size over the small; "peer_growth" the
// same for the peer), and the same ratio to the peer at both sizes
// ("ratio_small", "ratio_large").
#include "ConsoleRunTiming.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qs::bench;

constexpr int kSmall = 5000;
constexpr int kLarge = 20000;

BenchHome& Home() {
    static BenchHome home;
    return home;
}

std::vector<std::string> FileNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("file" + std::to_string(i) + ".txt");
    return names;
}

/// A folder of `count` small files.
std::string WriteFolder(const std::string& name, int count) {
    for (const std::string& file : FileNames(count))
        std::ofstream(Home().File(name + "/" + file), std::ios::binary) << "contents of " << file << "\r\n";
    return Home().File(name);
}

/// Removes the folders, and makes them anew empty when `make` is set.
std::function<void()> EmptyFolders(const std::vector<std::string>& folders, bool make) {
    return [folders, make] {
        for (const std::string& folder : folders) {
            std::filesystem::remove_all(folder);
            if (make)
                std::filesystem::create_directories(folder);
        }
    };
}

/// A one-line script of our side for the size.
std::string OneLineScript(const std::string& name, const std::string& line) { return Home().Script({line}, name); }

void BM_DirCopy_ManyFiles_WholeRun(benchmark::State& state) {
    std::vector<SizeCase> sizes;
    for (const int files : {kSmall, kLarge}) {
        const std::string tag = std::to_string(files);
        const std::string source = WriteFolder("Data/tree" + tag, files);
        const std::string ours = Home().File("Data/ours" + tag), cp = Home().File("Data/cp" + tag);
        sizes.push_back({OneLineScript("dircopy" + tag, "DirCopy," + source + "," + ours),
                         {"cp", "-r", source, cp},
                         EmptyFolders({ours, cp}, false)});
    }
    CompareSizes(state, Home(), "cp", sizes);
}

void BM_ExpandCabinet_ManyFiles_WholeRun(benchmark::State& state) {
    std::vector<SizeCase> sizes;
    for (const int files : {kSmall, kLarge}) {
        const std::string tag = std::to_string(files);
        const std::string source = WriteFolder("Data/members" + tag, files);
        const std::string cabinet = Home().File("Data/pack" + tag + ".cab");
        std::vector<std::string> make = {"gcab", "-c", "--nopath", cabinet};
        for (const std::string& name : FileNames(files)) make.push_back(source + "/" + name);
        if (RunPeer(make).status != 0) {
            state.SkipWithError("gcab could not make the cabinet");
            return;
        }
        const std::string ours = Home().File("Data/out" + tag), gcab = Home().File("Data/gcab" + tag);
        sizes.push_back({OneLineScript("expand" + tag, "Expand," + cabinet + "," + ours),
                         {"gcab", "-x", "-C", gcab, cabinet},
                         EmptyFolders({ours, gcab}, true)});
    }
    CompareSizes(state, Home(), "gcab", sizes);
}

/// Packs each file of a folder alone, as the attachments of a script are,
/// and writes it as numbered Base64 lines in a section of its own.
constexpr const char* kPeerEncoder = R"(import base64, os, sys, zlib
source, target = sys.argv[1], sys.argv[2]
with open(target, 'w', newline='') as out:
    for name in sorted(os.listdir(source)):
        with open(os.path.join(source, name), 'rb') as f:
            text = base64.b64encode(zlib.compress(f.read(), 6)).decode()
        out.write('[EncodedFile-Folder-%s]\r\nlines=%d\r\n' % (name, (len(text) - 1) // 4090))
        for i in range(0, len(text), 4090):
            out.write('%d=%s\r\n' % (i // 4090, text[i:i + 4090]))
)";

void BM_Encode_ManyFiles_WholeRun(benchmark::State& state) {
    Home().Write("Data/encode.py", kPeerEncoder);
    std::vector<SizeCase> sizes;
    for (const int files : {kSmall / 5, kLarge / 5}) {
        const std::string tag = std::to_string(files);
        const std::string source = WriteFolder("Data/encoded" + tag, files);
        const std::string carrier = Home().File("Data/carrier" + tag + ".script");
        const std::string peerOut = Home().File("Data/python" + tag + ".txt");
        sizes.push_back({OneLineScript("encode" + tag, "Encode," + carrier + ",Folder," + source + "/*.txt"),
                         {"python3", Home().File("Data/encode.py"), source, peerOut},
                         [carrier, peerOut] {
                             std::ofstream(carrier, std::ios::binary | std::ios::trunc) << "[Main]\r\nTitle=Carrier\r\n";
                             std::filesystem::remove(peerOut);
                         }});
    }
    CompareSizes(state, Home(), "python3", sizes);
}

/// Reads the sections the encoder above wrote and unpacks each file into a
/// folder, finding every section in one pass as a careful script would.
constexpr const char* kPeerDecoder = R"(import base64, os, sys, zlib
source, target = sys.argv[1], sys.argv[2]
name, parts = None, []
def flush():
    if name is not None:
        with open(os.path.join(target, name), 'wb') as f:
            f.write(zlib.decompress(base64.b64decode(''.join(parts))))
with open(source, newline='') as lines:
    for line in lines:
        line = line.strip()
        if line.startswith('[EncodedFile-Folder-'):
            flush()
            name, parts = line[len('[EncodedFile-Folder-'):-1], []
        elif name is not None and '=' in line and not line.startswith('lines='):
            parts.append(line.split('=', 1)[1])
flush()
)";

void BM_ExtractAllFiles_ManyFiles_WholeRun(benchmark::State& state) {
    Home().Write("Data/encode.py", kPeerEncoder);
    Home().Write("Data/decode.py", kPeerDecoder);
    std::vector<SizeCase> sizes;
    for (const int files : {kSmall / 5, kLarge / 5}) {
        const std::string tag = std::to_string(files);
        const std::string source = WriteFolder("Data/attached" + tag, files);
        const std::string carrier = Home().File("Data/attached" + tag + ".script");
        const std::string peerCarrier = Home().File("Data/attached" + tag + ".txt");
        Home().Write("Data/attached" + tag + ".script", "[Main]\r\nTitle=Carrier\r\n");
        if (RunProgram(Home(), OneLineScript("attach" + tag, "Encode," + carrier + ",Folder," + source + "/*.txt"))
                    .status != 0 ||
            RunPeer({"python3", Home().File("Data/encode.py"), source, peerCarrier}).status != 0) {
            state.SkipWithError("the attachments could not be made");
            return;
        }
        const std::string ours = Home().File("Out/extracted" + tag);
        const std::string python = Home().File("Out/python" + tag);
        sizes.push_back({OneLineScript("extract" + tag, "ExtractAllFiles," + carrier + ",Folder," + ours),
                         {"python3", Home().File("Data/decode.py"), peerCarrier, python},
                         EmptyFolders({ours, python}, true)});
    }
    CompareSizes(state, Home(), "python3", sizes);
}

// Real time: the work happens in child processes.
/// One new entry a line: each line's name is new in a folder that keeps
/// growing, so each is looked for ignoring case among all made before it.
void BM_NewNamesInOneFolder_WholeRun(benchmark::State& state) {
    std::vector<SizeCase> sizes;
    for (const int lines : {1000, 4000}) {
        const std::string tag = std::to_string(lines);
        const std::string ours = Home().File("Data/new" + tag), theirs = Home().File("Data/bash" + tag);
        std::string script, shell;
        for (int i = 0; i < lines; ++i) {
            const std::string name = "/entry" + std::to_string(i);
            script += (i % 2 ? "DirMake," + ours + name : "FileCreateBlank," + ours + name + ".txt") + "\r\n";
            shell += (i % 2 ? "mkdir " + theirs + name : ": > " + theirs + name + ".txt") + "\n";
        }
        Home().Write("Data/make" + tag + ".sh", shell);
        sizes.push_back({OneLineScript("newnames" + tag, script),
                         {"bash", Home().File("Data/make" + tag + ".sh")},
                         EmptyFolders({ours, theirs}, true)});
    }
    CompareSizes(state, Home(), "bash", sizes);
}

BENCHMARK(BM_DirCopy_ManyFiles_WholeRun)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExpandCabinet_ManyFiles_WholeRun)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Encode_ManyFiles_WholeRun)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExtractAllFiles_ManyFiles_WholeRun)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NewNamesInOneFolder_WholeRun)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
