/*
 * Tests a wizard that takes files dropped on or picked into its list, encodes them on Start into
 * an attachment folder of a script, and logs each file's outcome. The fixture writes a small CRLF
 * script into a temporary project folder and builds the wizard from that script, a folder name, a
 * program folder and a headless host that records message boxes. Helpers find the wizard's widgets
 * by object name, send drag and drop events, and read labels, the log and the current step.
 * Results are checked on the script itself, through its attachment folders, its attached names and
 * files extracted from it again.
 */
#include "editor/FileEncoderWizard.h"
#include "engine/UiHost.h"
#include "services/ScriptAttachments.h"
#include "services/ScriptIniFile.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"

#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

class FileEncoderWizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(programDir);
        writeFile(script, kScriptText);
    }

    /// A data file with the given bytes; returns its path.
    std::string Data(const std::string& name, const std::string& bytes) {
        // Data files go under "data/", away from the script's folder, so ScriptFolderEntries sees
        // only what the wizard leaves there.
        const std::string path = temp.file("data/" + name);
        writeFile(path, bytes);
        return path;
    }

    std::unique_ptr<FileEncoderWizard> Wizard(const std::string& folder = {}) {
        // The folder name defaults to empty; the tests then expect the attachments in "Folder".
        return std::make_unique<FileEncoderWizard>(script, folder, programDir, ui);
    }

    template <typename T>
    static T* Child(QWidget& wizard, const char* name) {
        // EXPECT, not ASSERT, since the helper returns a value; a missing widget is reported with
        // its object name.
        T* child = wizard.findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    /// Drops the files on the list as the desktop's file manager does.
    static void Drop(FileEncoderWizard& wizard, const std::vector<std::string>& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        mime.setUrls(urls);
        // A QTreeWidget receives drag and drop on its viewport, so both events go there.
        QWidget* viewport = Child<QTreeWidget>(wizard, "tvAttach")->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        // Qt widgets only take a drop after accepting the drag enter, so enter is sent and checked
        // first; the ASSERT leaves only Drop, not the test.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        EXPECT_TRUE(drop.isAccepted());
    }

    static void Click(QWidget& wizard, const char* button) { Child<QPushButton>(wizard, button)->click(); }

    static QString Text(QWidget& wizard, const char* label) { return Child<QLabel>(wizard, label)->text(); }

    static QStringList LogLines(QWidget& wizard) {
        return Child<QPlainTextEdit>(wizard, "memoLog")->toPlainText().split('\n');
    }

    static int Step(QWidget& wizard) { return Child<QStackedWidget>(wizard, "pcSteps")->currentIndex(); }

    /// The attached file as it comes out of the script again.
    std::string Extracted(const std::string& folder, const std::string& name) {
        // Each extraction gets its own numbered target folder, so a second extraction of a name
        // never reads the first one's output.
        const std::string target = temp.file("out-" + std::to_string(++extractions));
        EXPECT_TRUE(ExtractFile(script, folder, name, target)) << name;
        // The file comes out under the target folder by its attached name.
        return readFile(target + "/" + name);
    }

    std::set<std::string> Attached(const std::string& folder) {
        std::optional<std::vector<std::string>> names = AttachedFiles(script, folder);
        // A folder AttachedFiles cannot list reads as an empty set, so a missing folder and an
        // empty one compare alike.
        return names ? std::set<std::string>(names->begin(), names->end()) : std::set<std::string>();
    }

    /// The entries of the script's own folder, to see that nothing was left beside it.
    std::set<std::string> ScriptFolderEntries() {
        std::set<std::string> names;
        // Only direct entries are listed, enough to catch a temporary file left beside the script.
        for (const auto& entry : fs::directory_iterator(fs::path(script).parent_path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // CRLF line ends, as in the scripts the wizard writes to.
    static constexpr const char* kScriptText = "[Main]\r\nTitle=Test\r\n[Process]\r\nEcho,hello\r\n";

    test::ScopedTempDir temp;
    std::string programDir = temp.file("program");
    std::string script = temp.file("project/My.script");
    HeadlessUiHost ui;
    int extractions = 0;
};

TEST_F(FileEncoderWizardTest, DroppedFilesGoIntoANewFolderAndComeOutByteForByte) {
    const std::string big = test::RandomBytes(20000, 7);  // several Base64 lines
    const std::string bigFile = Data("big.bin", big);
    const std::string emptyFile = Data("empty.txt", "");
    auto wizard = Wizard();
    QString finishedFolder;
    // Keeps the folder name the wizard reports with attachmentsChanged.
    QObject::connect(wizard.get(), &FileEncoderWizard::attachmentsChanged,
                     [&](const QString& folder) { finishedFolder = folder; });
    wizard->show();
    EXPECT_EQ(wizard->windowTitle(), "File encoder");

    // bigFile is dropped twice but listed once per path, so the count is 2 and the size 20000 + 0.
    Drop(*wizard, {bigFile, emptyFile, bigFile});
    EXPECT_EQ(Child<QTreeWidget>(*wizard, "tvAttach")->topLevelItemCount(), 2);
    EXPECT_EQ(Text(*wizard, "lblCount"), "2 files selected to encode (20000 bytes)");
    // No run yet, so the progress reads 0/0.
    EXPECT_EQ(Text(*wizard, "lblGlobalProgress"), "File 0/0");

    Click(*wizard, "btnStart");

    // The run is over when the click returns: the log page (step 1) is shown and the whole log
    // written.
    EXPECT_EQ(Step(*wizard), 1);
    EXPECT_EQ(LogLines(*wizard), QStringList({"Starting to compress and encode files..", "",
                                              "2 files to encode inside \"My.script\"", "",
                                              "Encoding big.bin - Completed", "Encoding empty.txt - Completed", "",
                                              "Finished!"}));
    EXPECT_EQ(Text(*wizard, "lblGlobalProgress"), "File 2/2");
    EXPECT_EQ(Text(*wizard, "lblCurrentFile"), "empty.txt");
    EXPECT_EQ(Child<QProgressBar>(*wizard, "pbGlobalProgress")->value(), 2);
    EXPECT_TRUE(Child<QPushButton>(*wizard, "btnOk")->isEnabled());

    // With no folder given, the wizard creates "Folder" as the only folder.
    EXPECT_EQ(AttachmentFolders(script), std::vector<std::string>{"Folder"});
    EXPECT_EQ(Attached("Folder"), (std::set<std::string>{"big.bin", "empty.txt"}));
    EXPECT_EQ(Extracted("Folder", "big.bin"), big);
    EXPECT_EQ(Extracted("Folder", "empty.txt"), "");
    EXPECT_EQ(IniRead(script, "Main", "Title"), "Test") << "the rest of the script stays";

    // Ok emits the folder, hides the window and resets it for the next use: step 0, empty list,
    // empty log, Ok disabled again.
    Click(*wizard, "btnOk");
    EXPECT_EQ(finishedFolder, "Folder");
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(Step(*wizard), 0);
    EXPECT_EQ(wizard->Files().Count(), 0u);
    EXPECT_EQ(Child<QPlainTextEdit>(*wizard, "memoLog")->toPlainText(), "");
    EXPECT_FALSE(Child<QPushButton>(*wizard, "btnOk")->isEnabled());
    EXPECT_EQ(Text(*wizard, "lblGlobalProgress"), "File 0/0");
}

TEST_F(FileEncoderWizardTest, ADroppedFolderListsItsFilesAndManyGoIntoTheChosenFolder) {
    // The script already lists "Drivers", so the wizard given that name adds to it instead of
    // creating a folder.
    writeFile(script, std::string(kScriptText) + "[EncodedFolders]\r\nDrivers\r\n");
    std::map<std::string, std::string> contents;
    std::uint64_t total = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "file" + std::to_string(i) + ".dat";
        // Sizes grow by 397 bytes: file0 is empty and file39 has 15483 bytes, 397 × 780 = 309660
        // bytes in all; the seed i varies the content.
        contents[name] = test::RandomBytes(static_cast<std::size_t>(i * 397), static_cast<unsigned>(i));
        total += contents[name].size();
        Data("many/" + name, contents[name]);
    }
    // Lies one level further down, so the count of 40 shows a dropped folder is listed without its
    // subfolders.
    Data("many/sub/deeper.txt", "not listed: attachment folders are flat");
    auto wizard = Wizard("Drivers");
    wizard->show();

    Drop(*wizard, {temp.file("data/many")});
    EXPECT_EQ(Text(*wizard, "lblCount"),
              QString("40 files selected to encode (%1 bytes)").arg(static_cast<qulonglong>(total)));
    Click(*wizard, "btnStart");

    const QStringList log = LogLines(*wizard);
    // filter counts lines that contain the text.
    EXPECT_EQ(log.filter(" - Completed").size(), 40);
    EXPECT_EQ(log.filter(" - Failed!").size(), 0);
    EXPECT_EQ(log.last(), "Finished!");
    EXPECT_EQ(Text(*wizard, "lblGlobalProgress"), "File 40/40");
    EXPECT_EQ(AttachmentFolders(script), std::vector<std::string>{"Drivers"}) << "no folder \"Folder\" added";
    std::set<std::string> expected;
    for (const auto& [name, bytes] : contents)
        expected.insert(name);
    EXPECT_EQ(Attached("Drivers"), expected);
    for (const auto& [name, bytes] : contents)
        EXPECT_EQ(Extracted("Drivers", name), bytes) << name;
}

TEST_F(FileEncoderWizardTest, AFileThatCannotBeReadIsReportedAndTheOthersStillGoIn) {
    const std::string first = Data("first.txt", "first");
    const std::string gone = Data("gone.bin", "deleted after it was listed");
    const std::string nowFolder = Data("folder.bin", "replaced by a folder after it was listed");
    const std::string last = Data("last.txt", "last");
    auto wizard = Wizard();
    Drop(*wizard, {first, gone, nowFolder, last});
    // All four are listed while they still exist as files.
    ASSERT_EQ(wizard->Files().Count(), 4u);
    // gone.bin vanishes and folder.bin becomes a directory at the same path, so Start meets one
    // missing path and one that is not a file.
    fs::remove(gone);
    fs::remove(nowFolder);
    fs::create_directory(nowFolder);

    Click(*wizard, "btnStart");

    const QStringList log = LogLines(*wizard);
    // The first four lines are the start line, a blank, the count line and a blank; the next six
    // are the file lines, each failure followed by an indented reason.
    const QStringList files = log.mid(4, 6);
    EXPECT_EQ(files, QStringList({"Encoding first.txt - Completed", "Encoding gone.bin - Failed!",
                                  "  File not found: " + QString::fromStdString(gone),
                                  "Encoding folder.bin - Failed!", "  Not a file: " + QString::fromStdString(nowFolder),
                                  "Encoding last.txt - Completed"}));
    EXPECT_EQ(Attached("Folder"), (std::set<std::string>{"first.txt", "last.txt"}));
    // A failed file leaves no section of its own in the script.
    EXPECT_FALSE(SectionExists(script, EncodedFileSection("Folder", "gone.bin")));
    EXPECT_EQ(Extracted("Folder", "last.txt"), "last");
    EXPECT_EQ(ScriptFolderEntries(), std::set<std::string>{"My.script"}) << "nothing left beside the script";
}

TEST_F(FileEncoderWizardTest, FilesThatAllFailLeaveTheScriptAsItWas) {
    const std::string before = std::string(kScriptText) + "[EncodedFolders]\r\nDrivers\r\n";
    writeFile(script, before);
    const std::string gone = Data("gone.bin", "x");
    const std::string locked = Data("locked.bin", "no read permission");
    auto wizard = Wizard("Drivers");
    Drop(*wizard, {gone, locked});
    fs::remove(gone);
    ::chmod(locked.c_str(), 0);
    // Root reads regardless of permission bits, so the expected outcome splits.
    const bool rootReadsAnyway = ::geteuid() == 0;

    Click(*wizard, "btnStart");

    const QStringList log = LogLines(*wizard);
    EXPECT_EQ(log[4], "Encoding gone.bin - Failed!");
    if (rootReadsAnyway) {
        // log[5] holds gone.bin's reason, so locked.bin's line is at 6.
        EXPECT_EQ(log[6], "Encoding locked.bin - Completed");
    } else {
        EXPECT_EQ(log.mid(6, 2), QStringList({"Encoding locked.bin - Failed!",
                                              "  Cannot read " + QString::fromStdString(locked) +
                                                  ": Permission denied"}));
        // When every file fails, the script keeps its exact bytes, CRLF and the Drivers entry
        // included.
        EXPECT_EQ(readFile(script), before) << "unchanged byte for byte";
    }
    EXPECT_EQ(ScriptFolderEntries(), std::set<std::string>{"My.script"});
}

TEST_F(FileEncoderWizardTest, AFileOfANameAlreadyAttachedReplacesIt) {
    // readme.txt goes into Folder directly, before the wizard is involved.
    ASSERT_TRUE(EncodeFile(Data("old/readme.txt", "old text"), script, "Folder"));
    const std::string newer = Data("new/readme.txt", "newer text");
    const std::string newest = Data("newest/readme.txt", "the newest text of all");
    auto wizard = Wizard("Folder");
    Drop(*wizard, {newer, newest});
    // Same name, different paths: the list is keyed by path, not by name.
    EXPECT_EQ(wizard->Files().Count(), 2u) << "different paths are different entries";

    Click(*wizard, "btnStart");

    EXPECT_EQ(LogLines(*wizard).filter(" - Completed").size(), 2);
    EXPECT_EQ(Attached("Folder"), std::set<std::string>{"readme.txt"});
    // Files are encoded in list order, so the one dropped last is what remains.
    EXPECT_EQ(Extracted("Folder", "readme.txt"), "the newest text of all") << "the later file wins";
    const std::string text = readFile(script);
    const std::string header = "[" + EncodedFileSection("Folder", "readme.txt") + "]";
    // find and rfind agree only when the header occurs exactly once.
    EXPECT_EQ(text.find(header), text.rfind(header)) << "one section";
    EXPECT_EQ(AttachmentFolders(script), std::vector<std::string>{"Folder"});
}

TEST_F(FileEncoderWizardTest, NamesAreTakenAsTheyAreNeverAsMasksOrPaths) {
    // aXb.txt would match "a*b.txt" read as a wildcard, so attaching only a*b.txt shows the name
    // is taken literally.
    const std::string star = Data("a*b.txt", "the star file");
    Data("aXb.txt", "must not be attached with it");
    // A backslash is an ordinary character in a file name on this system, but the wizard refuses
    // it for an attachment.
    const std::string backslash = Data("back\\slash.txt", "a name no attachment can carry");
    auto wizard = Wizard();
    Drop(*wizard, {star, backslash});

    Click(*wizard, "btnStart");

    EXPECT_EQ(LogLines(*wizard).mid(4, 3),
              QStringList({"Encoding a*b.txt - Completed", "Encoding back\\slash.txt - Failed!",
                           "  The name cannot be used for an attached file: " + QString::fromStdString(backslash)}));
    EXPECT_EQ(Attached("Folder"), std::set<std::string>{"a*b.txt"});
    EXPECT_EQ(Extracted("Folder", "a*b.txt"), "the star file");
}

TEST_F(FileEncoderWizardTest, CancelAndAnEmptyStartLeaveTheScriptUnchanged) {
    auto wizard = Wizard();
    wizard->show();
    // With an empty list, Start only shows the info box through the host and stays on step 0.
    Click(*wizard, "btnStart");
    EXPECT_EQ(ui.events, std::vector<std::string>{"info: No files selected, please add files to the list"});
    EXPECT_EQ(Step(*wizard), 0);

    Drop(*wizard, {Data("a.txt", "a"), Data("b.txt", "bb")});
    // Cancel hides the window and empties list and count label without writing to the script.
    Click(*wizard, "btnCancel");

    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->Files().Count(), 0u);
    EXPECT_EQ(Child<QTreeWidget>(*wizard, "tvAttach")->topLevelItemCount(), 0);
    EXPECT_EQ(Text(*wizard, "lblCount"), "");
    EXPECT_EQ(readFile(script), kScriptText);
    EXPECT_EQ(ScriptFolderEntries(), std::set<std::string>{"My.script"});
}

TEST_F(FileEncoderWizardTest, AddRemoveAndClearKeepTheCountAndRememberTheFolder) {
    const std::string project = temp.file("project/script.project");
    // The folder picked from is stored under [Main] AttachDir in this project file.
    writeFile(project, "[Main]\r\nTitle=Project\r\n");
    const std::string a = Data("pick/a.txt", "12345");
    const std::string b = Data("pick/b.txt", "123");
    auto wizard = Wizard();
    wizard->SetProjectFile(project);
    // Until something is picked, the folder offered is the program folder.
    EXPECT_EQ(wizard->AttachDir(), programDir);

    // Types the names into the dialog's file name box and presses Open.
    auto pick = [&](const QString& typed) {
        // The handler is set up before the click, because the dialog opens during it.
        test::WhenDialogShows([typed](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->windowTitle(), "Select files or folders to encode");
            // "fileNameEdit" is the object name of the file name box in Qt's widget-based file
            // dialog.
            auto* name = files->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(typed);
            // Invoked as the Open button would; the dialog refuses names it cannot find and then
            // stays visible.
            QMetaObject::invokeMethod(files, "accept");
            if (files->isVisible()) {  // refused: fail here rather than wait forever
                ADD_FAILURE() << "the dialog did not take " << typed.toStdString();
                QMetaObject::invokeMethod(files, "reject");
            }
        });
        Click(*wizard, "btnAdd");
    };
    pick(QString::fromStdString(a));
    EXPECT_EQ(Text(*wizard, "lblCount"), "1 file selected to encode (5 bytes)");
    EXPECT_EQ(IniRead(project, "Main", "AttachDir"), temp.file("data/pick"));
    EXPECT_EQ(wizard->AttachDir(), temp.file("data/pick"));

    // Quoted names are how the dialog takes several files; relative names resolve against the
    // folder the dialog starts in.
    pick("\"a.txt\" \"b.txt\"");  // the dialog now starts in the folder picked from
    // a.txt is listed already, so only b.txt is added.
    EXPECT_EQ(wizard->Files().Count(), 2u) << "a.txt is listed once";
    EXPECT_EQ(Text(*wizard, "lblCount"), "2 files selected to encode (8 bytes)");

    auto* list = Child<QTreeWidget>(*wizard, "tvAttach");
    list->clearSelection();
    // Nothing is selected, so Remove keeps both entries, while the label then reads "No files
    // selected to encode".
    Click(*wizard, "btnRemove");
    EXPECT_EQ(Text(*wizard, "lblCount"), "No files selected to encode");
    EXPECT_EQ(wizard->Files().Count(), 2u);

    // Making a.txt the current row lets Remove drop it; the label then shows the count without a
    // byte total.
    list->setCurrentItem(list->topLevelItem(0));
    Click(*wizard, "btnRemove");
    EXPECT_EQ(Text(*wizard, "lblCount"), "1 file selected to encode");
    ASSERT_EQ(wizard->Files().Count(), 1u);
    EXPECT_EQ(wizard->Files().Entries()[0].name, "b.txt");
    // Only b.txt's 3 bytes remain after a.txt's 5 are gone.
    EXPECT_EQ(wizard->Files().TotalSize(), 3u);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "b.txt");

    Click(*wizard, "btnClearList");
    EXPECT_EQ(Text(*wizard, "lblCount"), "");
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(wizard->Files().TotalSize(), 0u);
    // Adding, removing and clearing the list never write to the script.
    EXPECT_EQ(readFile(script), kScriptText);
}

TEST_F(FileEncoderWizardTest, APlugInCodecThatCannotBeLoadedFailsWithItsWarning) {
    // Named like a codec library but not one; the combo lists it by base name after the built-in
    // codec.
    writeFile(programDir + "/CodecZed.so", "not a library");
    const std::string before = std::string(kScriptText) + "[EncodedFolders]\r\nDrivers\r\n";
    writeFile(script, before);
    auto wizard = Wizard("Drivers");
    auto* codecs = Child<QComboBox>(*wizard, "cbEncode");
    ASSERT_EQ(codecs->count(), 2);
    EXPECT_EQ(codecs->itemText(0), "CodecQSZip");
    EXPECT_EQ(codecs->itemText(1), "CodecZed");
    EXPECT_EQ(codecs->currentText(), "CodecQSZip");
    // The built-in codec stays the default until another is chosen.
    EXPECT_EQ(wizard->CodecName(), "CodecQSZip");

    codecs->setCurrentIndex(1);
    EXPECT_EQ(wizard->CodecName(), "CodecZed");
    Drop(*wizard, {Data("a.txt", "a")});
    Click(*wizard, "btnStart");

    // Loading fails only when Start runs, and the host shows exactly this one warning.
    EXPECT_EQ(ui.events, std::vector<std::string>{"warning: Library CodecZed.so not found!"});
    EXPECT_EQ(LogLines(*wizard)[4], "Encoding a.txt - Failed!");
    // The script is left as it was, as when every file fails.
    EXPECT_EQ(readFile(script), before);
}

TEST_F(FileEncoderWizardTest, HidingTheWindowDuringARunStopsAfterTheCurrentFile) {
    auto wizard = Wizard();
    wizard->show();
    Drop(*wizard, {Data("1.txt", "one"), Data("2.txt", "two"), Data("3.txt", "three")});
    // A zero-delay timer fires only when events are processed, which happens during the run
    // started by the click, so the close arrives mid-run and only the first file gets in.
    QTimer::singleShot(0, wizard.get(), [&] { wizard->close(); });

    Click(*wizard, "btnStart");

    EXPECT_FALSE(wizard->IsRunning());
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(Attached("Folder"), std::set<std::string>{"1.txt"});
    EXPECT_EQ(Extracted("Folder", "1.txt"), "one");
    EXPECT_EQ(Step(*wizard), 0) << "reset once the run was over";
    EXPECT_EQ(wizard->Files().Count(), 0u);
    EXPECT_EQ(Child<QPlainTextEdit>(*wizard, "memoLog")->toPlainText(), "");

    // The window is ready for the next run.
    wizard->show();
    // 2.txt is still in the data folder from the first drop.
    Drop(*wizard, {temp.file("data/2.txt")});
    Click(*wizard, "btnStart");
    EXPECT_EQ(Attached("Folder"), (std::set<std::string>{"1.txt", "2.txt"}));
}

TEST_F(FileEncoderWizardTest, TheOwnerTakesNoInputDuringARunAndReloadsHoweverTheWindowCloses) {
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    // The owner is the parent, the window the run blocks.
    FileEncoderWizard wizard(script, {}, programDir, ui, &owner);
    std::vector<QString> reloads;
    QObject::connect(&wizard, &FileEncoderWizard::attachmentsChanged,
                     [&](const QString& folder) { reloads.push_back(folder); });
    wizard.show();
    Drop(wizard, {Data("1.txt", "one"), Data("2.txt", "two")});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the owner is usable while files are picked";

    QWidget* modalDuringRun = nullptr;
    bool runningThen = false;
    // Fires while the run processes events, catching the modal widget and the running state at
    // that moment.
    QTimer::singleShot(0, &wizard, [&] {
        modalDuringRun = QApplication::activeModalWidget();
        runningThen = wizard.IsRunning();
    });
    Click(wizard, "btnStart");

    ASSERT_TRUE(runningThen) << "looked during the run";
    EXPECT_EQ(modalDuringRun, &wizard) << "the run blocks the owner's window";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "and frees it afterwards";
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(Step(wizard), 1) << "the log of the run stays to be read";
    EXPECT_EQ(LogLines(wizard).back(), "Finished!");
    EXPECT_EQ(reloads, std::vector<QString>{"Folder"}) << "the editor reloads before Ok is pressed";

    wizard.close();  // the window's close box instead of Ok
    // Closing sends no second signal; the one sent when the run ended stays the only one.
    EXPECT_EQ(reloads.size(), 1u);
    EXPECT_EQ(Attached("Folder"), (std::set<std::string>{"1.txt", "2.txt"}));
}

}  // namespace
}  // namespace qs
