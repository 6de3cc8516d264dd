/*
 * Builds two pages that edit a project file's paths. PathsPage lists projects in a tree. Choosing
 * one loads its source list, target folder, ISO file, source rules and description into the boxes,
 * and each edit, browse or clear writes straight back to the project file and emits pathsChanged.
 * While the page fills its own boxes the filling_ flag is raised, so nothing the fill triggers
 * writes back. Values keep the project file's raw bytes and are converted with the file's TextForm
 * only for display. SourcePage shows the first source folder and the rules' help text, and stores
 * a browsed folder at the top of the list only when Source_Valid accepts it.
 */
#include "app/PathsPage.h"
#include "widgets/PasteSafeTextEdit.h"

#include "app/Captions.h"
#include "widgets/QtText.h"
#include "app/ScrollingPage.h"
#include "app/ToolsPageRules.h"
#include "engine/StartUp.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "services/ScriptIniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qs {

namespace {

// Caption of every folder picker on both pages.
constexpr const char* kSelectFolder = "Select folder..";
// Each tree item carries its project file name's bytes under this role, which OnProjectItem reads
// back.
constexpr int kProjectFileRole = Qt::UserRole;
/// A source entry as the bytes the project file holds.
constexpr int kEntryRole = Qt::UserRole;

// Copies the bytes unchanged, including bytes that are not valid UTF-8, so a QVariant can carry a
// project value; StringOf turns them back into the same std::string.
QByteArray BytesOf(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

std::string StringOf(const QVariant& bytes) {
    const QByteArray array = bytes.toByteArray();
    return std::string(array.constData(), static_cast<size_t>(array.size()));
}

QPushButton* NamedButton(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

// Returns one entry per non-blank line, trimmed of surrounding whitespace and converted to the
// given form; for example the text "a.txt", an empty line and "  b.bin " give {"a.txt", "b.bin"}.
std::vector<std::string> LinesOf(const QPlainTextEdit* edit, TextForm form) {
    std::vector<std::string> lines;
    for (const QString& line : edit->toPlainText().split('\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.push_back(FromQString(trimmed, form));
    }
    return lines;
}

// Display side of LinesOf: joins the entries with '\n'. A blank entry shows as an empty line here
// and is dropped on the next save.
QString TextOfLines(const std::vector<std::string>& lines, TextForm form) {
    QStringList list;
    for (const std::string& line : lines)
        list << ToQString(line, form);
    return list.join('\n');
}

}  // namespace

// Schedules times*2 single-shot timers 400 ms apart that alternate between pale and the palette
// taken at call time. For times=2, steps 0 to 3 fire at 0, 400, 800 and 1200 ms, giving pale,
// normal, pale, normal, so the widget ends on its own palette.
void BlinkWidget(QWidget* widget, int times) {
    if (!widget)
        return;
    // Without auto-fill a widget such as a label does not paint its Window colour, and the blink
    // would not show.
    widget->setAutoFillBackground(true);
    const QPalette normal = widget->palette();
    QPalette pale = normal;
    pale.setColor(QPalette::Base, QColor(0xCC, 0xFF, 0xCC));
    pale.setColor(QPalette::Window, QColor(0xCC, 0xFF, 0xCC));
    // A timer firing after the widget is gone finds the QPointer null and does nothing; with the
    // widget as the timer's context, pending timers are also dropped when it is destroyed.
    QPointer<QWidget> guarded(widget);
    for (int step = 0; step < times * 2; ++step) {
        QTimer::singleShot(400 * step, widget, [guarded, normal, pale, step] {
            if (guarded)
                guarded->setPalette(step % 2 == 0 ? pale : normal);
        });
    }
}

// --- Project paths page ------------------------------------------------------

PathsPage::PathsPage(ProgramContext& program, QWidget* parent) : QWidget(parent), program_(program) {
    setObjectName("tshProjectPaths");
    BuildLayout();
}

// Puts the project tree on the left and the form on the right. Target and ISO edits are written on
// each keystroke, but the rules boxes are written only by the Save rules button.
void PathsPage::BuildLayout() {
    // The rules' boxes make the page taller than a small screen: it scrolls.
    auto* layout = new QHBoxLayout(ScrollingContent(this));
    tvPaths_ = new QTreeWidget(this);
    tvPaths_->setObjectName("tvPaths");
    tvPaths_->setHeaderHidden(true);
    layout->addWidget(tvPaths_);
    // Clicks and the Up and Down keys choose a project; both change the current item.
    connect(tvPaths_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { OnProjectItem(item); });

    auto* right = new QVBoxLayout;
    layout->addLayout(right, 1);
    description_ = new QLabel(this);
    description_->setObjectName("lblPathsDescription");
    description_->setWordWrap(true);
    right->addWidget(description_);

    auto* form = new QFormLayout;
    right->addLayout(form);
    // Adds one form row: the caption, the box stretched to fill, then its buttons at their natural
    // width.
    auto row = [this, form](const char* id, const QString& caption, QWidget* box, std::vector<QPushButton*> buttons) {
        auto* line = new QHBoxLayout;
        line->addWidget(box, 1);
        for (QPushButton* button : buttons)
            line->addWidget(button);
        form->addRow(CaptionLabel(id, caption, this), line);
    };
    auto browseButton = [this](const char* name) { return Captioned(NamedButton(name, tr("..."), this), "!#1129"); };
    auto clearButton = [this](const char* name) { return Captioned(NamedButton(name, tr("Clear"), this), "!#1130"); };

    source_ = new QComboBox(this);
    source_->setObjectName("cmbSource");
    // Editable so a path can be typed. Only the line edit's textEdited is wired, and it fires for
    // user typing, not for setText or addItem.
    source_->setEditable(true);
    QPushButton* sourceBrowse = browseButton("btnSourceBrowse");
    QPushButton* sourceClear = clearButton("btnSourceClear");
    QPushButton* sourceRemove = Captioned(NamedButton("btnSourceRemove", tr("Remove"), this), "!#1131");
    row("!#1132", tr("Source"), source_, {sourceBrowse, sourceClear, sourceRemove});
    connect(sourceBrowse, &QPushButton::clicked, this, &PathsPage::BrowseSource);
    connect(sourceClear, &QPushButton::clicked, this, &PathsPage::ClearSource);
    connect(sourceRemove, &QPushButton::clicked, this, &PathsPage::RemoveSource);
    connect(source_->lineEdit(), &QLineEdit::textEdited, this, &PathsPage::Path_Combo_SourceChange);

    target_ = new QLineEdit(this);
    target_->setObjectName("edtTarget");
    QPushButton* targetBrowse = browseButton("btnTargetBrowse");
    QPushButton* targetClear = clearButton("btnTargetClear");
    row("!#1133", tr("Target"), target_, {targetBrowse, targetClear});
    connect(targetBrowse, &QPushButton::clicked, this, &PathsPage::BrowseTarget);
    connect(targetClear, &QPushButton::clicked, this, &PathsPage::ClearTarget);
    // The typed text is converted with form_, so it is written in the project file's own encoding.
    connect(target_, &QLineEdit::textEdited, this,
            [this](const QString& text) { WriteMain("TargetDir", FromQString(text, form_)); });

    iso_ = new QLineEdit(this);
    iso_->setObjectName("edtIso");
    QPushButton* isoBrowse = browseButton("btnIsoBrowse");
    QPushButton* isoClear = clearButton("btnIsoClear");
    row("!#1134", tr("ISO file"), iso_, {isoBrowse, isoClear});
    connect(isoBrowse, &QPushButton::clicked, this, &PathsPage::BrowseIso);
    connect(isoClear, &QPushButton::clicked, this, &PathsPage::ClearIso);
    connect(iso_, &QLineEdit::textEdited, this,
            [this](const QString& text) { WriteMain("IsoFile", FromQString(text, form_)); });

    checkRules_ = Captioned(new QCheckBox(tr("Check the source folder before a build"), this), "!#1135");
    checkRules_->setObjectName("chkCheckRules");
    right->addWidget(checkRules_);
    needFiles1_ = new PasteSafeTextEdit(this);
    needFiles1_->setObjectName("memNeedFiles1");
    needFiles2_ = new PasteSafeTextEdit(this);
    needFiles2_->setObjectName("memNeedFiles2");
    rulesText_ = new PasteSafeTextEdit(this);
    rulesText_->setObjectName("memRulesText");
    // Each box says what it holds: the lists look alike.
    auto* lists = new QGridLayout;
    QLabel* firstLabel = CaptionLabel("!#1136", tr("Files that identify a valid source"), this);
    QLabel* secondLabel = CaptionLabel("!#1137", tr("Else these files"), this);
    QLabel* helpLabel = CaptionLabel("!#1138", tr("Help shown when the source is refused"), this);
    firstLabel->setObjectName("lblNeedFiles1");
    secondLabel->setObjectName("lblNeedFiles2");
    helpLabel->setObjectName("lblRulesText");
    firstLabel->setBuddy(needFiles1_);
    secondLabel->setBuddy(needFiles2_);
    helpLabel->setBuddy(rulesText_);
    lists->addWidget(firstLabel, 0, 0);
    lists->addWidget(secondLabel, 0, 1);
    lists->addWidget(needFiles1_, 1, 0);
    lists->addWidget(needFiles2_, 1, 1);
    right->addLayout(lists);
    right->addWidget(helpLabel);
    right->addWidget(rulesText_);
    QPushButton* save = Captioned(NamedButton("btnSaveRules", tr("Save rules"), this), "!#1139");
    // The rules boxes have no per-edit handler; this button is their only way into the project
    // file.
    connect(save, &QPushButton::clicked, this, &PathsPage::Path_Save_Rules);
    right->addWidget(save);
}

// Rebuilds the list while filling_ keeps OnProjectItem from reloading the boxes. The shown project
// is chosen again by comparing file names, and the first matching entry wins.
void PathsPage::SetProjects(const std::vector<std::pair<std::string, std::string>>& titleAndProjectFile) {
    filling_ = true;
    tvPaths_->clear();
    QTreeWidgetItem* shown = nullptr;
    for (const auto& [title, file] : titleAndProjectFile) {
        auto* item = new QTreeWidgetItem(tvPaths_, QStringList(ToQString(title)));
        item->setData(0, kProjectFileRole, BytesOf(file));
        // An empty projectFile_ matches nothing, so before any project is shown no entry is
        // selected.
        if (!shown && !projectFile_.empty() && file == projectFile_)
            shown = item;
    }
    // When nothing matched this sets no current item.
    tvPaths_->setCurrentItem(shown);
    filling_ = false;
    // The boxes must not go on writing into a project that is no longer listed.
    if (!shown)
        ClearBoxes();
}

// Loads a project when the user moves the current item. Changes made inside SetProjects are
// skipped through filling_, and a null item (the list was cleared) does nothing.
void PathsPage::OnProjectItem(QTreeWidgetItem* item) {
    if (filling_ || !item)
        return;
    Project_UpdatePathBox(StringOf(item->data(0, kProjectFileRole)));
}

void PathsPage::Project_UpdatePathBox(const std::string& projectFile) {
    projectFile_ = projectFile;
    // Values are shown and written in the project file's own encoding, so an edit keeps its other bytes.
    form_ = TextFormOf(ReadFileBytes(projectFile).value_or(std::string()));
    // filling_ stays raised until every box is set, so WriteMain ignores any write the fill
    // triggers.
    filling_ = true;
    FillSources(ReadSourceList(projectFile));
    target_->setText(ToQString(IniRead(projectFile, "main", "TargetDir"), form_));
    iso_->setText(ToQString(IniRead(projectFile, "main", "IsoFile"), form_));
    const SourceRules rules = ReadSourceRules(projectFile);
    checkRules_->setChecked(rules.CheckRules);
    needFiles1_->setPlainText(TextOfLines(rules.NeedFiles1, form_));
    needFiles2_->setPlainText(TextOfLines(rules.NeedFiles2, form_));
    rulesText_->setPlainText(ToQString(rules.Text, form_));
    description_->setText(ToQString(ReadDescription(projectFile), form_));
    filling_ = false;
}

// Forgets the project. With projectFile_ empty, every write and browse returns early until a
// project is chosen again.
void PathsPage::ClearBoxes() {
    projectFile_.clear();
    form_ = TextForm::Ansi;
    filling_ = true;
    FillSources({});
    target_->clear();
    iso_->clear();
    checkRules_->setChecked(false);
    needFiles1_->clear();
    needFiles2_->clear();
    rulesText_->clear();
    description_->clear();
    filling_ = false;
}

std::string PathsPage::ProjectDir() const { return ExtractFileDir(projectFile_); }

// Turns a shown, possibly relative path into a full one for a picker's start folder, resolving it
// against the program's base folder and the project's folder.
std::string PathsPage::Expanded(const QString& text) const {
    return ExpandProjectPath(FromQString(text, form_), program_.state.BaseDir, ProjectDir());
}

// The reverse of Expanded: makes a chosen folder relative to the base or project folder where
// StoreProjectPath can, ready for the project file.
std::string PathsPage::Stored(const std::string& folder) const {
    return StoreProjectPath(folder, program_.state.BaseDir, ProjectDir());
}

// Writes one key of the [main] section and tells the window. Nothing happens while boxes are being
// filled or when no project is shown.
void PathsPage::WriteMain(const char* key, const std::string& value) {
    if (filling_ || projectFile_.empty())
        return;
    IniWriteString(projectFile_, "main", key, value);
    emit pathsChanged(QString::fromStdString(projectFile_));
}

// Unlike WriteMain this does not check filling_, so it is only called after a user action.
void PathsPage::WriteSources(const std::vector<std::string>& list) {
    if (projectFile_.empty())
        return;
    WriteSourceList(projectFile_, list);
    emit pathsChanged(QString::fromStdString(projectFile_));
}

// Saves and restores filling_ instead of clearing it, so a call from inside Project_UpdatePathBox
// or ClearBoxes leaves their flag raised. Each item shows its entry converted with form_ and keeps
// the original bytes as item data, which Sources() reads back.
void PathsPage::FillSources(const std::vector<std::string>& list) {
    const bool wasFilling = filling_;
    filling_ = true;
    source_->clear();
    for (const std::string& entry : list)
        source_->addItem(ToQString(entry, form_), BytesOf(entry));
    // The first entry becomes current. An empty list leaves index -1, which RemoveSource treats as
    // nothing to remove.
    source_->setCurrentIndex(list.empty() ? -1 : 0);
    filling_ = wasFilling;
}

// Reads each item's stored bytes, not its shown text, so entries reach the file unchanged.
std::vector<std::string> PathsPage::Sources() const {
    std::vector<std::string> list;
    for (int i = 0; i < source_->count(); ++i)
        list.push_back(StringOf(source_->itemData(i, kEntryRole)));
    return list;
}

// Starts the picker at the shown source, expanded. The chosen folder, stored relative where it can
// be, goes to the top of the list through MoveToTop; then the combo is refilled and the list
// written.
void PathsPage::BrowseSource() {
    if (projectFile_.empty())
        return;
    const auto folder = program_.ui.PickFolder(kSelectFolder, Expanded(source_->currentText()));
    if (!folder)
        return;
    const std::vector<std::string> list = MoveToTop(Sources(), Stored(*folder));
    FillSources(list);
    WriteSources(list);
}

void PathsPage::BrowseTarget() {
    if (projectFile_.empty())
        return;
    const auto folder = program_.ui.PickFolder(kSelectFolder, Expanded(target_->text()));
    if (!folder)
        return;
    const std::string stored = Stored(*folder);
    target_->setText(ToQString(stored, form_));
    WriteMain("TargetDir", stored);
}

// Picks a folder, not a file. The picker starts in the folder of the current ISO path, and
// IsoFileInFolder combines the chosen folder with the current ISO text to form the stored value.
void PathsPage::BrowseIso() {
    if (projectFile_.empty())
        return;
    const auto folder = program_.ui.PickFolder(kSelectFolder, ExtractFileDir(Expanded(iso_->text())));
    if (!folder)
        return;
    const std::string stored = IsoFileInFolder(Stored(*folder), FromQString(iso_->text(), form_));
    iso_->setText(ToQString(stored, form_));
    WriteMain("IsoFile", stored);
}

// Empties the whole source list in the combo and in the file, not just the typed text.
void PathsPage::ClearSource() {
    if (projectFile_.empty())
        return;
    FillSources({});
    WriteSources({});
}

// The box is cleared even when no project is shown; WriteMain then writes nothing.
void PathsPage::ClearTarget() {
    target_->clear();
    WriteMain("TargetDir", "");
}

void PathsPage::ClearIso() {
    iso_->clear();
    WriteMain("IsoFile", "");
}

void PathsPage::RemoveSource() {
    // currentIndex equals the entry's position in Sources(), because both read the same combo
    // items.
    const int index = source_->currentIndex();
    if (projectFile_.empty() || index < 0)
        return;
    std::vector<std::string> list = Sources();
    list.erase(list.begin() + index);
    FillSources(list);
    WriteSources(list);
}

// Handles typing in the source combo. The typed text replaces the current entry, both its shown
// text and its stored bytes, and then the whole list is written.
void PathsPage::Path_Combo_SourceChange(const QString& text) {
    if (filling_ || projectFile_.empty())
        return;
    std::vector<std::string> list = Sources();
    const std::string typed = FromQString(text, form_);
    const int index = source_->currentIndex();
    if (index >= 0 && index < static_cast<int>(list.size())) {
        list[index] = typed;
        // filling_ is raised around the item update, so nothing it triggers writes a second time.
        filling_ = true;
        source_->setItemText(index, text);
        source_->setItemData(index, BytesOf(typed), kEntryRole);
        filling_ = false;
    } else {
        // With no current item the typed entry is put first in the written list only; the combo's
        // items stay as they are.
        list.insert(list.begin(), typed);
    }
    WriteSources(list);
}

// Reads all the rule boxes at once. Blank lines of the two file lists are dropped, and the help
// text is stored with CR LF line breaks.
void PathsPage::Path_Save_Rules() {
    if (projectFile_.empty())
        return;
    SourceRules rules;
    rules.CheckRules = checkRules_->isChecked();
    rules.NeedFiles1 = LinesOf(needFiles1_, form_);
    rules.NeedFiles2 = LinesOf(needFiles2_, form_);
    // For example, "line1\nline2" is stored as "line1\r\nline2", converted with form_.
    rules.Text = FromQString(rulesText_->toPlainText().replace('\n', "\r\n"), form_);
    WriteSourceRules(projectFile_, rules);
    emit pathsChanged(QString::fromStdString(projectFile_));
    program_.ui.ShowInfo("Sucessfully saved rules for this source!");
}

// --- Source page -------------------------------------------------------------

SourcePage::SourcePage(ProgramContext& program, QWidget* parent) : QWidget(parent), program_(program) {
    setObjectName("tshSource");
    auto* layout = new QVBoxLayout(this);
    help_ = new QLabel(this);
    help_->setObjectName("lblSourceHelp");
    help_->setWordWrap(true);
    layout->addWidget(help_);
    auto* line = new QHBoxLayout;
    folder_ = new QLineEdit(this);
    folder_->setObjectName("edtSourceFolder");
    line->addWidget(folder_, 1);
    auto* browse = Captioned(NamedButton("btnSourceValidate", tr("..."), this), "!#1129");
    line->addWidget(browse);
    layout->addLayout(line);
    auto* close = Captioned(NamedButton("btnSourceClose", tr("Close"), this), "!#1123");
    layout->addWidget(close);
    layout->addStretch(1);
    connect(browse, &QPushButton::clicked, this, &SourcePage::Source_Validate);
    connect(close, &QPushButton::clicked, this, &SourcePage::closeRequested);
}

// Remembers the project for Source_Validate and shows its first source entry with %BaseDir%
// replaced by the base folder without its trailing slash. An empty list shows an empty box. The
// box then flashes twice.
void SourcePage::Source_Start(const std::string& projectFile) {
    projectFile_ = projectFile;
    const std::vector<std::string> list = ReadSourceList(projectFile);
    const std::string first = list.empty() ? std::string() : list.front();
    folder_->setText(ToQString(ReplaceAllText(first, "%BaseDir%", program_.state.BaseDirNoSlash)));
    help_->setText(ToQString(ReadSourceRules(projectFile).Text));
    BlinkWidget(folder_, 2);
}

// The rules are checked on the folder picked in the dialog; the typed text only sets where the
// picker starts.
void SourcePage::Source_Validate() {
    if (projectFile_.empty())
        return;
    const std::string projectDir = ExtractFileDir(projectFile_);
    // The box is read as UTF-8, whatever the project file's encoding.
    const std::string start =
        ExpandProjectPath(FromQString(folder_->text(), TextForm::Utf8), program_.state.BaseDir, projectDir);
    const auto chosen = program_.ui.PickFolder(kSelectFolder, start);
    if (!chosen)
        return;
    // A refused folder leaves the project file, the box and the signal untouched.
    if (!Source_Valid(*chosen, ReadSourceRules(projectFile_), program_.state.BaseDir))
        return;
    const std::string stored = StoreProjectPath(*chosen, program_.state.BaseDir, projectDir);
    // The accepted folder is moved or added to the top of the list, read fresh from the file, so
    // it becomes the first source entry.
    WriteSourceList(projectFile_, MoveToTop(ReadSourceList(projectFile_), stored));
    // The box shows the full chosen path, not the stored relative form.
    folder_->setText(QString::fromStdString(*chosen));
    emit sourceAccepted(QString::fromStdString(*chosen));
}

}  // namespace qs
