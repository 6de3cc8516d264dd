/*
 * Tests the Retrieve script command against a fixture whose media folder holds small files, a
 * nested folder and a built PE image, checking both the stored variable and the single log line
 * each call produces. File facts (size, digest, version, folder size) are read from disk, and the
 * file and folder pickers are answered by a test UI host that records the filter and start path it
 * was given. Each case releases the runner and clears the log so that LogFrom sees only its own
 * lines.
 */
#include "EngineFixture.h"

#include "services/ParamEscapes.h"
#include "support/PeImageBuilder.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qs::test {
namespace {

using Logged = std::vector<std::pair<std::string, int>>;

/// Pickers that answer what the test says (nothing: the user cancelled) and
/// remember where they were opened.
class PickingUiHost : public TestUiHost {
public:
    std::optional<std::string> fileAnswer;
    std::optional<std::string> folderAnswer;
    std::string filter;
    std::string initial;

    std::optional<std::string> PickFile(const std::string&, const std::string& f, const std::string& i,
                                        bool save) override {
        filter = f;
        initial = i;
        // A save dialog always reads as cancelled; only an open dialog returns the answer the test
        // set, and no answer means the user cancelled.
        return save ? std::nullopt : fileAnswer;
    }
    std::optional<std::string> PickFolder(const std::string&, const std::string& i) override {
        initial = i;
        return folderAnswer;
    }
};

class RetrieveTest : public EngineFixture {
protected:
    RetrieveTest() {
        // Errors are logged without halting, so one script can run several failing lines and every
        // failure still reaches the log.
        options.ErrorStop = false;
        writeFile(media.file("five.bin"), "12345");
        writeFile(media.file("abc.txt"), "abc");
        writeFile(media.file("Folder/a"), "123");
        writeFile(media.file("Folder/Sub/b"), "4567");
        // The four numbers given to the image builder come back as the fileversion result
        // 5.1.2600.2180.
        writeFile(media.file("tool.exe"), BuildPeImage(5, 1, 2600, 2180).bytes);
    }
    std::string Media(const std::string& name) const { return media.file(name); }
    // Stored values are escaped, so they are decoded before they are compared with plain text.
    std::string Value(const std::string& name) { return DecodeParam(ScriptVar(name)); }

    // Outside the program folder, so log lines show the paths as they are.
    ScopedTempDir media;
};

std::string Retrieved(const std::string& what, const std::string& path, const std::string& variable,
                      const std::string& value) {
    return "Retrieve - Sucessfully retrieved the " + what + " size from: [" + path + "] to variable: [" + variable +
           "] with result: [" + value + "]";
}

TEST_F(RetrieveTest, FileFactsAreStoredAndLogged) {
    struct Case {
        std::string kind;
        std::string file;
        std::string value;
        std::string what;
    };
    const std::vector<Case> cases = {
        {"filesize", "five.bin", "5", "file"},
        {"FILESIZE", "five.bin", "5", "file"},
        {"md5", "abc.txt", "900150983cd24fb0d6963f7d28e17f72", "file"},
        {"fileversion", "tool.exe", "5.1.2600.2180", "file"},
        {"fileversion", "abc.txt", "", "file"},
        {"foldersize", "Folder", "7", "directory"},
    };
    for (const Case& c : cases) {
        // A fresh runner and an empty log for each case keep one case's variables and log lines
        // out of the next.
        ReleaseRunner();
        log.Clear();
        const std::string path = Media(c.file);
        ASSERT_TRUE(RunProcess({"Retrieve," + c.kind + "," + path + ",%v%"}));
        EXPECT_EQ(Value("%v%"), c.value) << c.kind;
        EXPECT_EQ(LogFrom(), (Logged{{Retrieved(c.what, path, "%v%", c.value), LogKind::Success}})) << c.kind;
    }
}

TEST_F(RetrieveTest, MissingFilesAndFoldersAreErrorsAndKeepTheVariable) {
    const std::string file = Media("nothing.bin");
    const std::string folder = Media("Nothing");
    // Set makes %v% hold "old" first, so the final check proves that no failing Retrieve overwrote
    // it.
    ASSERT_TRUE(RunProcess({"Set,%v%,old", "Retrieve,filesize," + file + ",%v%", "Retrieve,md5," + file + ",%v%",
                            "Retrieve,fileversion," + folder + ",%v%", "Retrieve,foldersize," + folder + ",%v%",
                            "Retrieve,foldersize," + Media("five.bin") + ",%v%"}));
    const std::string fileFailure = "Retrieve - Failed to retrieve the file size from: [";
    const std::string folderFailure = "Retrieve - Failed to retrieve the directory size from: [";
    // LogFrom(1) skips the Set line; fileversion on a missing folder fails with the file-size
    // wording, and foldersize on a plain file reports a missing directory.
    EXPECT_EQ(LogFrom(1), (Logged{{fileFailure + file + "] - File does not exist:", LogKind::Error},
                                  {fileFailure + file + "] - File does not exist:", LogKind::Error},
                                  {fileFailure + folder + "] - File does not exist:", LogKind::Error},
                                  {folderFailure + folder + "] - Directory does not exist:", LogKind::Error},
                                  {folderFailure + Media("five.bin") + "] - Directory does not exist:",
                                   LogKind::Error}}));
    EXPECT_EQ(Value("%v%"), "old");
}

TEST_F(RetrieveTest, TheVariableIsNamedAsWrittenAndThePathExpanded) {
    // Media("") ends with "/", so "%dir%five.bin" expands to the full file path; the variable name
    // %Size_%i%% is stored as %Size_2% but logged as written.
    ASSERT_TRUE(RunProcess({"Set,%i%,2", "Set,%dir%," + Media(""), "Retrieve,filesize,%dir%five.bin,%Size_%i%%"}));
    EXPECT_EQ(ScriptVar("%Size_2%"), "5");
    EXPECT_EQ(LogFrom(2), (Logged{{Retrieved("file", Media("five.bin"), "%Size_%i%%", "5"), LogKind::Success}}));
}

TEST_F(RetrieveTest, AnUnknownKindOrAShortLineIsAnError) {
    ASSERT_TRUE(RunProcess({"Retrieve,size,x y,%v%", "Retrieve,filesize,x"}));
    // Each argument the line gave is echoed in brackets, so the two-argument line logs only
    // [filesize] and [x].
    EXPECT_EQ(LogFrom(), (Logged{{"Retrieve - Failed to retrieve informations of [size] [x y] [%v%] line", LogKind::Error},
                                 {"Retrieve - Failed to retrieve informations of [filesize] [x] line", LogKind::Error}}));
}

class RetrievePickerTest : public RetrieveTest {
protected:
    PickingUiHost picker;
    // Services built like the fixture's own, except that the UI host is the recording picker.
    EngineServices pickerServices{state, picker, lang, globals, registry, host};
    TScriptRunner& PickerRunner() {
        if (!runner)
            runner = std::make_unique<TScriptRunner>(pickerServices, log, settings);
        return *runner;
    }
    // The picker runner is built before RunProcess, and PickerRunner only creates one when none
    // exists yet, so the script runs against the picker services.
    bool Run(const std::vector<std::string>& lines) {
        PickerRunner();
        return RunProcess(lines);
    }
};

TEST_F(RetrievePickerTest, ChosenFilesAndFoldersAreStoredEscaped) {
    picker.fileAnswer = "/media/a,b c.txt";
    picker.folderAnswer = "/media/50% off";
    ASSERT_TRUE(Run({"Retrieve,file,/start/setup.exe,%f%", "Retrieve,dir,/start,%d%", "Echo,%f%", "Echo,%d%"}));
    EXPECT_EQ(picker.initial, "/start");
    EXPECT_EQ(picker.filter, "");
    // The raw stored value holds the comma as "#$c" and the space as "#$s"; the log and Echo show
    // the decoded text, and the "%" in the folder answer stays as it is.
    EXPECT_EQ(Runner().Vars.ScriptVarsOri.GetVar("%f%"), "/media/a#$cb#$sc.txt");
    EXPECT_EQ(LogFrom(), (Logged{{"Retrieve - A file was chosen from: [/start/setup.exe] to variable: [%f%] with result: "
                                  "[/media/a,b c.txt]",
                                  LogKind::Success},
                                 {"Retrieve - A path was chosen from: [/start] to variable: [%d%] with result: "
                                  "[/media/50% off]",
                                  LogKind::Success},
                                 {"/media/a,b c.txt", LogKind::Comment},
                                 {"/media/50% off", LogKind::Comment}}));
}

TEST_F(RetrievePickerTest, AWildcardNameFiltersTheFilePicker) {
    picker.fileAnswer = "/x/a.ini";
    ASSERT_TRUE(Run({"Retrieve,FILE,/start/*.ini,%f%"}));
    // A wildcard file name becomes the picker filter in "pattern|pattern" form, and the command
    // word is matched in any letter case.
    EXPECT_EQ(picker.filter, "*.ini|*.ini");
    EXPECT_EQ(Value("%f%"), "/x/a.ini");
}

// Scripts written on Windows name the start with "\" and in any letter case:
// the pickers get the host path, so they open in that folder with its name
// preset, while the log keeps the path as written.
TEST_F(RetrievePickerTest, PickersOpenOnTheHostPathOfAPathWrittenAsOnWindows) {
    writeFile(Media("Src/Deep/x.bin"), "x");
    const std::string root = Media("");  // ends with "/"
    picker.fileAnswer = "/chosen";
    picker.folderAnswer = "/chosen";
    const struct {
        std::string line;
        std::string initial;
        std::string filter;
    } cases[] = {
        {"Retrieve,File," + root + "src\\DEEP\\X.BIN,%v%", Media("Src/Deep/x.bin"), ""},
        {"Retrieve,File," + root + "SRC\\deep\\new.bin,%v%", Media("Src/Deep/new.bin"), ""},
        {"Retrieve,File," + root + "src\\Deep\\*.bin,%v%", Media("Src/Deep/"), "*.bin|*.bin"},
        {"Retrieve,Dir," + root + "SRC\\Deep,%v%", Media("Src/Deep"), ""},
        {"Retrieve,Dir," + root + "src/deep\\,%v%", Media("Src/Deep/"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ReleaseRunner();
        log.Clear();
        picker.filter.clear();
        ASSERT_TRUE(Run({c.line}));
        EXPECT_EQ(picker.initial, c.initial);
        EXPECT_EQ(picker.filter, c.filter);
        // The written path sits between the comma that ends the command kind ("Retrieve," takes
        // nine characters, so the search starts at index 9) and the last comma, which comes before
        // the variable. This works only when the path holds no comma.
        const std::string written = c.line.substr(c.line.find(',', 9) + 1, c.line.rfind(',') - c.line.find(',', 9) - 1);
        ASSERT_EQ(LogFrom().size(), 1u);
        EXPECT_NE(LogFrom()[0].first.find("[" + written + "]"), std::string::npos) << LogFrom()[0].first;
    }
}

TEST_F(RetrievePickerTest, ACancelledPickerIsAnErrorThatHaltsUnderErrorStop) {
    options.ErrorStop = true;
    // With ErrorStop on, the cancelled picker logs an error followed by "Halt", and the Echo line
    // never runs.
    ASSERT_TRUE(Run({"Set,%f%,old", "Retrieve,file,/start/a.txt,%f%", "Echo,not reached"}));
    EXPECT_EQ(LogFrom(1), (Logged{{"Retrieve - A file was not chosen from: [/start/a.txt] to variable: [%f%]",
                                   LogKind::Error},
                                  {"Halt", LogKind::Warning}}));
    EXPECT_EQ(Value("%f%"), "old");

    ReleaseRunner();
    log.Clear();
    // The shared state is reset before the second run, because the first one ended with a halt.
    state.Reset();
    options.ErrorStop = false;
    ASSERT_TRUE(Run({"Retrieve,dir,/start,%d%"}));
    EXPECT_EQ(LogFrom(), (Logged{{"Retrieve - A path was not chosen from: [/start] to variable: [%d%]", LogKind::Error}}));
}

}  // namespace
}  // namespace qs::test
