// The Tools page that creates a script: its text, the folder below Projects
// it goes to, templates to preview, insert or start, and files to attach.
#include "app/PathsPage.h"
#include "app/Captions.h"
#include "widgets/PasteSafeTextEdit.h"
#include "app/ToolsPageRules.h"
#include "app/ToolsPages.h"
#include "engine/AttachedFileCommands.h"
#include "engine/ProgramUtilities.h"
#include "engine/StartUp.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qs {

namespace {

constexpr int kPathRole = Qt::UserRole;
// Cap on recursion in AddFolderItems: the top level is depth 0 and depth 32 is still listed, so at
// most 33 nested levels appear.
constexpr int kMaxFolderDepth = 32;
const QString kRemoveMark = QStringLiteral("[*] ");

std::string TemplatesFolder(const std::string& baseDir) { return baseDir + "Projects/Tools/Templates"; }

/// The entries of a folder without hidden ones, folders first, each group by name ignoring case.
std::vector<DirEntry> VisibleEntries(const std::string& folder) {
    // A folder that cannot be listed yields an empty vector, so the tree simply gets no items for
    // it.
    std::vector<DirEntry> entries;
    if (const auto listed = ListFolder(folder)) {
        for (const DirEntry& entry : *listed)
            if (!entry.name.empty() && entry.name[0] != '.')
                entries.push_back(entry);
    }
    // Directories sort before files whatever their names; within each group CompareTextAnsi orders
    // by name ignoring case, e.g. "b" (folder), "A.txt", "c.txt".
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
        if (a.isDirectory() != b.isDirectory())
            return a.isDirectory();
        return CompareTextAnsi(a.name, b.name) < 0;
    });
    return entries;
}

/// Adds the folder's sub-folders (and, with files, its files) below the parent, recursively.
void AddFolderItems(QTreeWidget* tree, QTreeWidgetItem* parent, const std::string& folder, const std::string& relative,
                    bool withFiles, int depth) {
    // Guards against very deep or looping folder structures.
    if (depth > kMaxFolderDepth)
        return;
    for (const DirEntry& entry : VisibleEntries(folder)) {
        if (!entry.isDirectory() && !withFiles)
            continue;
        // `path` is the full path on disk; `below` is the path relative to the first folder, e.g.
        // "Tools/Templates" for Projects/Tools/Templates.
        const std::string path = JoinPath(folder, entry.name);
        const std::string below = relative.empty() ? entry.name : relative + "/" + entry.name;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, QString::fromStdString(entry.name));
        // The folder tree (withFiles false) keeps the relative path, which NewScriptPath appends
        // below Projects; the templates tree keeps the full path, which Template_OnMouseUp opens
        // directly.
        item->setData(0, kPathRole, QString::fromStdString(withFiles ? path : below));
        // Folders get their children even when only files are wanted, so templates in sub-folders
        // appear.
        if (entry.isDirectory())
            AddFolderItems(tree, item, path, below, withFiles, depth + 1);
    }
}

bool IsTextTemplate(const std::string& file) {
    const std::string extension = ExtractFileExt(file);
    return SameTextAnsi(extension, ".script") || SameTextAnsi(extension, ".txt");
}

/// Text typed in the window, in the form that keeps it: Windows-1252 when it
/// can hold every character, else UTF-8.
TextForm FormToKeep(const QString& text) {
    // If the ANSI form has a different number of '?' than the typed text, the conversion produced
    // '?' the user did not type, so UTF-8 is chosen; e.g. "a?b" gives 1 and 1 and stays ANSI.
    const std::string ansi = FromQString(text, TextForm::Ansi);
    const auto questions = std::count(ansi.begin(), ansi.end(), '?');
    return questions != text.count('?') ? TextForm::Utf8 : TextForm::Ansi;
}

QPushButton* NamedButton(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

CreateScriptPage::CreateScriptPage(ProgramContext& program, ToolsHost& host, QWidget* parent)
    : QWidget(parent), program_(program), host_(host) {
    setObjectName("tshCreateScript");
    auto* layout = new QVBoxLayout(this);
    auto* nameLine = new QHBoxLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName("edtScriptName");
    nameLine->addWidget(CaptionLabel("!#1179", tr("File name"), this));
    nameLine->addWidget(name_, 1);
    QPushButton* create = Captioned(NamedButton("btnCreateScript", tr("Create"), this), "!#1180");
    nameLine->addWidget(create);
    layout->addLayout(nameLine);

    auto* splitter = new QSplitter(this);
    folders_ = new QTreeWidget(splitter);
    folders_->setObjectName("tvCreateFolders");
    folders_->setHeaderHidden(true);
    pages_ = new QTabWidget(splitter);
    pages_->setObjectName("pcCreateScript");
    layout->addWidget(splitter, 1);

    editor_ = new PasteSafeTextEdit(pages_);
    editor_->setObjectName("memCreateScript");
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    AddCaptionedTab(pages_, editor_, "!#1100", tr("Script"));

    templatesTab_ = new QWidget(pages_);
    templatesTab_->setObjectName("tshTemplates");
    auto* templatesLayout = new QVBoxLayout(templatesTab_);
    auto* templateSplitter = new QSplitter(templatesTab_);
    templates_ = new QTreeWidget(templateSplitter);
    templates_->setObjectName("tvTemplates");
    templates_->setHeaderHidden(true);
    preview_ = new QTextBrowser(templateSplitter);
    preview_->setObjectName("txtTemplatePreview");
    preview_->setOpenLinks(false);
    templatesLayout->addWidget(templateSplitter, 1);
    QPushButton* snippet = Captioned(NamedButton("btnAddSnippet", tr("Insert into the script"), templatesTab_), "!#1182");
    templatesLayout->addWidget(snippet, 0, Qt::AlignLeft);
    AddCaptionedTab(pages_, templatesTab_, "!#1181", tr("Templates"));

    auto* filesTab = new QWidget(pages_);
    filesTab->setObjectName("tshCreateAddFiles");
    auto* filesLayout = new QVBoxLayout(filesTab);
    files_ = new QListWidget(filesTab);
    files_->setObjectName("lstCreateFiles");
    filesLayout->addWidget(files_, 1);
    auto* fileButtons = new QHBoxLayout;
    QPushButton* add = Captioned(NamedButton("btnCreateAddFiles", tr("Add files"), filesTab), "!#1183");
    QPushButton* remove = Captioned(NamedButton("btnCreateDeleteFiles", tr("Remove marked"), filesTab), "!#1184");
    codec_ = new QComboBox(filesTab);
    codec_->setObjectName("cbCreateCodec");
    // The combo lists the codecs FillCodecList finds under the program folder and starts on its
    // selected entry; AttachFiles passes the shown text as the codec name.
    const CodecList codecs = FillCodecList(program.state.BaseDir);
    for (const std::string& entry : codecs.entries)
        codec_->addItem(QString::fromStdString(entry));
    codec_->setCurrentIndex(codecs.selected);
    fileButtons->addWidget(add);
    fileButtons->addWidget(remove);
    fileButtons->addWidget(codec_);
    fileButtons->addStretch(1);
    filesLayout->addLayout(fileButtons);
    AddCaptionedTab(pages_, filesTab, "!#1185", tr("Attached files"));

    connect(create, &QPushButton::clicked, this, &CreateScriptPage::CreateScript_ClickCreate);
    connect(templates_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { Template_OnMouseUp(item); });
    connect(snippet, &QPushButton::clicked, this, &CreateScriptPage::Template_Add_Snippet);
    connect(add, &QPushButton::clicked, this, &CreateScriptPage::CreateScript_AddFiles);
    connect(remove, &QPushButton::clicked, this, &CreateScriptPage::CreateScript_DeleteFiles);
    // A click marks a file for removal, or takes the mark away again.
    connect(files_, &QListWidget::itemClicked, this, [](QListWidgetItem* item) {
        const QString text = item->text();
        item->setText(text.startsWith(kRemoveMark) ? text.mid(kRemoveMark.size()) : kRemoveMark + text);
    });
}

void CreateScriptPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored; only a show caused by the application, such as switching to this tab, refills the
    // trees.
    if (!event->spontaneous())
        CreateScript_OnShow();
}

void CreateScriptPage::CreateScript_OnShow() {
    // Default lines go in only when the editor is empty, so text the user typed survives leaving
    // and revisiting the page.
    if (editor_->toPlainText().isEmpty()) {
        QStringList lines;
        for (const std::string& line : DefaultNewScriptLines())
            lines << ToQString(line);
        editor_->setPlainText(lines.join('\n'));
    }
    // Both trees are rebuilt on each show, so folders or templates added on disk meanwhile appear,
    // and the folder selection returns to the first item.
    FillFolders();
    FillTemplates();
}

void CreateScriptPage::FillFolders() {
    folders_->clear();
    AddFolderItems(folders_, nullptr, program_.state.BaseDir + "Projects", "", false, 0);
    // Selecting the first folder keeps SelectedFolder from being empty whenever Projects has
    // sub-folders; with none, the script goes straight into Projects.
    if (folders_->topLevelItemCount() > 0)
        folders_->setCurrentItem(folders_->topLevelItem(0));
}

void CreateScriptPage::FillTemplates() {
    const std::string folder = TemplatesFolder(program_.state.BaseDir);
    const bool present = DirectoryExists(folder);
    // The Templates tab is hidden while the folder is missing; the tree is cleared either way so
    // stale entries never remain.
    pages_->setTabVisible(pages_->indexOf(templatesTab_), present);
    templates_->clear();
    if (present)
        AddFolderItems(templates_, nullptr, folder, "", true, 0);
}

std::string CreateScriptPage::SelectedFolder() const {
    const QTreeWidgetItem* item = folders_->currentItem();
    return item ? item->data(0, kPathRole).toString().toStdString() : std::string();
}

std::string CreateScriptPage::NewScriptFile() const {
    // Empty when the name field is empty, which CreateScript_ClickCreate and the program start
    // rely on; the name is taken as UTF-8.
    return NewScriptPath(program_.state.BaseDir, SelectedFolder(), FromQString(name_->text(), TextForm::Utf8));
}

void CreateScriptPage::Template_OnMouseUp(QTreeWidgetItem* item) {
    if (!item)
        return;
    const std::string file = item->data(0, kPathRole).toString().toStdString();
    // Items whose path is not an existing file, and paths that disappeared since the tree was
    // filled, are ignored and leave the previous template selected.
    if (!FileExists(file))
        return;
    // Remembered for every existing file, programs too; Template_Add_Snippet re-checks the
    // extension before inserting.
    templateFile_ = file;
    const std::string extension = ExtractFileExt(file);
    if (SameTextAnsi(extension, ".exe")) {
        // The started program needs the target path of the new script, which comes from the name
        // field, so it is refused until a name is typed.
        if (name_->text().isEmpty()) {
            program_.ui.ShowInfo("Please type a location and filename for the new script before continuing..");
            BlinkWidget(name_, 4);
            return;
        }
        // The templates folder may hold downloads: a program starts only when the user says so.
        if (!program_.ui.AskYesNo("Start the program " + file + "?"))
            return;
        // The wizard gets its arguments as they are, never through a shell,
        // and the host path of the new script, which it writes itself.
        host_.startProgram(file, {program_.state.BaseDir, ResolvePath(NewScriptFile())});
        return;
    }
    // A read failure shows as an empty preview; extensions other than .html and the text ones
    // leave the preview as it was.
    const std::string bytes = ReadFileBytes(file).value_or(std::string());
    if (SameTextAnsi(extension, ".html"))
        preview_->setHtml(ToQString(bytes));
    else if (IsTextTemplate(file))
        preview_->setPlainText(ToQString(bytes));
}

void CreateScriptPage::Template_Add_Snippet() {
    // Nothing is inserted before a template was clicked, or when the last clicked one is a program
    // or an HTML page.
    if (templateFile_.empty() || !IsTextTemplate(templateFile_))
        return;
    // The file is read again here rather than taken from the preview, so it is inserted as it is
    // on disk now.
    const auto bytes = ReadFileBytes(templateFile_);
    if (!bytes)
        return;
    QString text = ToQString(*bytes);
    // CR LF becomes LF so the editor holds no stray '\r'; CreateScript_ClickCreate restores CR LF
    // when writing.
    text.replace("\r\n", "\n");
    editor_->insertPlainText(text);
}

void CreateScriptPage::CreateScript_AddFiles() {
    for (const std::string& file : host_.pickFiles("Add Files..", "All files|*")) {
        const QString path = QString::fromStdString(file);
        bool listed = false;
        // Compared by the stored path, not the item text, because a marked item's text carries the
        // "[*] " prefix; choosing the same file twice lists it once.
        for (int i = 0; i < files_->count() && !listed; ++i)
            listed = files_->item(i)->data(kPathRole).toString() == path;
        if (listed)
            continue;
        auto* item = new QListWidgetItem(path, files_);
        item->setData(kPathRole, path);
    }
}

void CreateScriptPage::CreateScript_DeleteFiles() {
    // Walking backwards keeps the indices of the items not yet visited valid while items are taken
    // out.
    for (int i = files_->count() - 1; i >= 0; --i)
        if (files_->item(i)->text().startsWith(kRemoveMark))
            delete files_->takeItem(i);
}

bool CreateScriptPage::AttachFiles(const std::string& script) {
    const std::string codec = codec_->currentText().toStdString();
    bool allAttached = true;
    // Every file is tried even after a failure, each reported separately; the result is true only
    // if all succeeded.
    for (int i = 0; i < files_->count(); ++i) {
        const std::string file = files_->item(i)->data(kPathRole).toString().toStdString();
        // The folder name must match the one AttachedFilesBlock writes under [EncodedFolders] into
        // the script.
        if (!EncodeFileIntoScript(program_.ui, program_.state.BaseDir, codec, file, script, kNewScriptAttachmentFolder,
                                  true)) {
            program_.ui.ShowError("Failed to attach [" + file + "]");
            allAttached = false;
        }
    }
    // The list is emptied even after failures, so the next script starts without attachments.
    files_->clear();
    return allAttached;
}

void CreateScriptPage::CreateScript_ClickCreate() {
    const std::string file = NewScriptFile();
    if (file.empty()) {
        program_.ui.ShowError("Please write a valid filename!");
        return;
    }
    // A script of the same name would be lost without a word.
    if (FileExists(file) && !program_.ui.AskYesNo("The file [" + file + "] already exists. Overwrite it?"))
        return;
    const QString text = editor_->toPlainText();
    // One form is chosen for the whole text, so all lines of the file share an encoding.
    const TextForm form = FormToKeep(text);
    std::vector<std::string> lines;
    // A text ending in a newline yields a last empty element and so one extra empty line; "a\nb"
    // gives "a", "b" and is written "a\r\nb\r\n".
    for (const QString& line : text.split('\n'))
        lines.push_back(FromQString(line, form));
    const bool withFiles = files_->count() > 0;
    if (withFiles)
        lines.insert(lines.end(), AttachedFilesBlock().begin(), AttachedFilesBlock().end());
    ForceDirectories(ExtractFileDir(file));
    // The script must exist on disk before AttachFiles encodes files into it, which is why
    // attaching comes after this write.
    if (!WriteFileAtomic(file, JoinLinesCrLf(lines))) {
        program_.ui.ShowError("Failed to create " + file);
        return;
    }
    if (withFiles)
        AttachFiles(file);
    program_.ui.ShowInfo("Created script [" + file +
                         "]\n\nPlease close the tools tab and press the Refresh button on top to view changes.");
    // The name is cleared only after success, so after an error the user can correct it and press
    // Create again.
    name_->clear();
}

}  // namespace qs
