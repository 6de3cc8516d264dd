/*
 * Provides a per-project script editor page. CodeBoxFile names the script file in the project
 * folder, CodeBoxRequest builds the codebox-mode build for it, and CodeBox loads, edits, saves and
 * runs that file. Loading happens in OnCodeBox_Show and saving in OnCodeBox_Hide; both are driven
 * by the widget's own show and hide events and by SetProjectFolder, and changed_ tracks whether
 * the text needs writing. loading_ stops textChanged from marking the text dirty while a file is
 * put in, unreadable_ blocks every write after a failed read, and running_ refuses a second run
 * while the build callback is still on the stack.
 */
#include "app/CodeBox.h"
#include "widgets/PasteSafeTextEdit.h"

#include "app/ToolsPageRules.h"
#include "editor/ScriptHighlighter.h"
#include "editor/ScriptTemplates.h"
#include "engine/NodeData.h"
#include "engine/StartUp.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <map>
#include <utility>

namespace qs {

// The name is fixed; SetProjectFolder uses an empty path instead of calling this for an empty
// folder.
std::string CodeBoxFile(const std::string& projectFolder) { return JoinPath(projectFolder, "CodeBox.txt"); }

// The code box file goes in as a single ticked script entry of the project, next to the project's
// target, source and ISO paths.
BuildRequest CodeBoxRequest(const ProjectConfig& project, const std::string& codeBoxFile) {
    BuildRequest request;
    request.mode = BuildMode::CodeBox;
    request.paths.targetDir = project.TargetDir;
    request.paths.sourceDir = project.SourceDir;
    request.paths.isoFile = project.ISOfile;
    request.paths.projectTitle = project.Title;
    request.paths.projectFileOrFolder = project.ProjectFile;
    request.script.Kind = kKindScript;
    request.script.FileName = codeBoxFile;
    request.script.ProjectFile = project.ProjectFile;
    request.script.Ticked = true;
    return request;
}

CodeBox::CodeBox(ProgramContext& program, RunBuild runBuild, QWidget* parent)
    : QWidget(parent), program_(program), runBuild_(std::move(runBuild)) {
    setObjectName("tshProjectCodeBox");
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    auto* run = new QPushButton(tr("Run"), this);
    run->setObjectName("btnCodeBoxRun");
    auto* add = new QPushButton(tr("Add command"), this);
    add->setObjectName("btnCodeBoxAdd");
    tools->addWidget(run);
    tools->addWidget(add);
    tools->addStretch(1);
    layout->addLayout(tools);

    editor_ = new PasteSafeTextEdit(this);
    editor_->setObjectName("memCodeBox");
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(editor_, 1);
    ScriptHighlighter::Attach(*editor_, ProgramScriptHighlighter());
    // The filter lets focus entering the editor mark the text dirty.
    editor_->installEventFilter(this);
    // Edits count as changes only outside loading, so the clear and setPlainText calls in
    // OnCodeBox_Show leave changed_ false.
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_)
            CodeBox_MakeMeDirty();
    });
    connect(run, &QPushButton::clicked, this, [this] { CodeBox_RunScript(); });
    connect(add, &QPushButton::clicked, this, &CodeBox::CodeBox_AddNewCommand);
    BuildCommandMenu();
}

// Creates one submenu per distinct template group and, inside it, one per distinct group and
// submenu pair, each on first use in the order the templates are listed. Each action carries its
// inserted text both in its data and in the lambda's copy.
void CodeBox::BuildCommandMenu() {
    commandMenu_ = new QMenu(this);
    commandMenu_->setObjectName("pmCodeBoxCommands");
    std::map<std::string_view, QMenu*> groups;
    std::map<std::pair<std::string_view, std::string_view>, QMenu*> submenus;
    auto qtext = [](std::string_view text) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    };
    for (const ScriptTemplate& item : ScriptTemplates()) {
        // This is a reference into the map: a null slot means the group is new, and assigning
        // through the reference records the new menu.
        QMenu*& group = groups[item.group];
        if (!group)
            group = commandMenu_->addMenu(qtext(item.group));
        QMenu* menu = group;
        if (!item.submenu.empty()) {
            QMenu*& submenu = submenus[{item.group, item.submenu}];
            if (!submenu)
                submenu = group->addMenu(qtext(item.submenu));
            menu = submenu;
        }
        const QString text = qtext(item.text);
        QAction* action = menu->addAction(qtext(TemplateCaption(item)));
        action->setData(text);
        connect(action, &QAction::triggered, this, [this, text] {
            editor_->insertPlainText(text);
            CodeBox_MakeMeDirty();
        });
    }
}

void CodeBox::SetProjectFolder(const std::string& projectFolder) {
    const std::string file = projectFolder.empty() ? std::string() : CodeBoxFile(projectFolder);
    // A folder that gives the same file does nothing, so reselecting the same project neither
    // saves nor reloads.
    if (file == file_)
        return;
    const bool shown = isVisible();
    // A shown page is hidden and shown around the switch: the old file is saved if changed, then
    // the new one is loaded. A hidden page loads only when next shown.
    if (shown)
        OnCodeBox_Hide();
    file_ = file;
    if (shown)
        OnCodeBox_Show();
}

void CodeBox::OnCodeBox_Show() {
    // The encoding and the readable state are reset so that a previous file's form and read-only
    // mode do not carry over.
    loading_ = true;
    editor_->clear();
    form_ = TextForm::Ansi;
    unreadable_ = false;
    editor_->setReadOnly(false);
    // With no folder or no file, this goes straight to the default text.
    if (!file_.empty() && GetFileAttributes(file_) != INVALID_FILE_ATTRIBUTES) {
        const std::optional<std::string> bytes = ReadFileBytes(file_);
        if (!bytes) {
            // The default text in its place would be saved over the user's file on leaving.
            unreadable_ = true;
            editor_->setReadOnly(true);
            loading_ = false;
            changed_ = false;
            program_.ui.ShowError(UnreadableText());
            return;
        }
        // The byte form is kept so Save writes the text back in the same encoding.
        form_ = TextFormOf(*bytes);
        QString text = ToQString(*bytes);
        // CRLF becomes LF for the editor; Save turns each LF back into CRLF.
        text.replace("\r\n", "\n");
        editor_->setPlainText(text);
    }
    // Also reached when the file exists but is empty, which gives it the default lines.
    if (editor_->toPlainText().isEmpty()) {
        QString text = ToQString(JoinLinesCrLf(DefaultCodeBoxLines()));
        text.replace("\r\n", "\n");
        // Each default line ends with a line break, the last one included.
        text.chop(1);
        editor_->setPlainText(text);
    }
    loading_ = false;
    // Cleared last, so neither a default text nor a loaded one is saved unless the user edits the
    // text or focuses the editor.
    changed_ = false;
}

std::string CodeBox::UnreadableText() const { return "Could not read " + file_ + ": " + LastErrorText(); }

bool CodeBox::Save() {
    // Writes nothing when there is no file or the last read failed, and returns false.
    if (file_.empty() || unreadable_)
        return false;
    QString text = editor_->toPlainText();
    text.replace('\n', "\r\n");
    return WriteFileAtomic(file_, FromQString(text, form_));
}

void CodeBox::OnCodeBox_Hide() {
    // changed_ stays true when the save fails, so the next hide tries again.
    if (changed_ && Save())
        changed_ = false;
}

bool CodeBox::CodeBox_RunScript() {
    // The build pumps messages, so Run can be clicked again while it runs.
    if (running_) {
        const std::string text = program_.lang.Lang("!#2021");
        // An empty language row falls back to the English sentence.
        program_.ui.ShowInfo(text.empty() ? "This project is running, please wait until it is completed." : text);
        return false;
    }
    if (unreadable_) {
        program_.ui.ShowError("Could not read " + file_);
        return false;
    }
    // The text is saved even when unchanged, so the build always reads what the editor shows.
    if (file_.empty() || !Save())
        return false;
    changed_ = false;
    program_.state.WarningsSuppressed = false;
    if (!runBuild_)
        return false;
    // Sets running_ for the whole runBuild_ call and clears it on every exit, an exception
    // included.
    struct RunningFlag {
        bool& flag;
        explicit RunningFlag(bool& f) : flag(f) { flag = true; }
        ~RunningFlag() { flag = false; }
    } running(running_);
    return runBuild_(file_);
}

void CodeBox::CodeBox_AddNewCommand() { commandMenu_->popup(QCursor::pos()); }

void CodeBox::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system and do not reload; only Qt's own show,
    // such as switching to the page, does.
    if (!event->spontaneous())
        OnCodeBox_Show();
}

void CodeBox::hideEvent(QHideEvent* event) {
    // As with showing, a spontaneous hide such as minimizing does not save.
    if (!event->spontaneous())
        OnCodeBox_Hide();
    QWidget::hideEvent(event);
}

bool CodeBox::eventFilter(QObject* watched, QEvent* event) {
    // Entering the editor counts as a change, so leaving the page always saves what was shown.
    if (watched == editor_ && event->type() == QEvent::FocusIn)
        CodeBox_MakeMeDirty();
    return QWidget::eventFilter(watched, event);
}

}  // namespace qs
