// The Source tab: the whole script as text, its Save button and auto-save,
// block indenting, the commands menu of templates, and "Clone window".
#include "editor/ScriptEditor.h"
#include "widgets/PasteSafeTextEdit.h"

#include "editor/ScriptTemplates.h"
#include "editor/SearchReplace.h"
#include "editor/SourceIndenting.h"
#include "engine/LanguageManager.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "widgets/QtText.h"
#include "widgets/ScrollingRow.h"

#include <QCoreApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

namespace qs {

namespace {

/// The file's lines: a line ends at LF or CR LF; a last line end adds no empty line.
QStringList SplitFileLines(const QString& text) {
    // "a\r\nb\r\n" splits into "a\r", "b\r", ""; the empty last item is dropped and the trailing
    // CRs are cut, giving "a", "b". A CR that does not come before an LF stays in its line.
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

/// The document's lines as they stand (no-break spaces kept).
QStringList DocumentLines(const QTextDocument& document) {
    // An empty document still has one empty block; clearing it lets SaveSource write an empty file
    // instead of a lone "\r\n".
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines << block.text();
    if (lines.size() == 1 && lines.front().isEmpty())
        lines.clear();
    return lines;
}

QPushButton* ToolButton(const char* name, const QString& caption) {
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    return button;
}

}  // namespace

// Builds the Source editor and its toolbar. The context menu and the Commands button use
// templateMenu_ without a check, so BuildTemplateMenu must run before either can be used.
QWidget* TPluginEdit::BuildSourcePage() {
    auto* page = new QWidget;
    page->setObjectName("tshSource");
    synEdit_ = new PasteSafeTextEdit;
    synEdit_->setObjectName("SynEdit1");
    synEdit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    synEdit_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(synEdit_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { templateMenu_->popup(synEdit_->viewport()->mapToGlobal(at)); });
    // The Save button follows the document's modified state, so it is enabled exactly while there
    // are unsaved edits.
    connect(synEdit_->document(), &QTextDocument::modificationChanged, this, &TPluginEdit::SetSaveEnabled);

    btnSaveEditor_ = ToolButton("btnSaveEditor", "Save");
    btnSaveEditor_->setEnabled(false);
    btnSaveEditor_->setShortcut(QKeySequence::Save);
    connect(btnSaveEditor_, &QPushButton::clicked, this, [this] { Guard([this] { SaveSource(); }); });

    btnIndent_ = new QToolButton;
    btnIndent_->setObjectName("btnIndent");
    btnIndent_->setText("Indent");
    btnIndent_->setToolTip("Indent Begin / End blocks");
    btnIndent_->setCheckable(true);
    btnIndent_->setChecked(state_.options.SourceIndenting);
    // The button's state is stored in the options and passed to DoIndenting by IndentText. The
    // Source text is then marked modified when it is the target, so Save becomes enabled.
    connect(btnIndent_, &QToolButton::clicked, this, [this](bool down) {
        state_.options.SourceIndenting = down;
        Guard([this] {
            IndentSource();
            if (sourceTarget_ == synEdit_)
                synEdit_->document()->setModified(true);
        });
    });

    btnLaunchEditor_ = ToolButton("btnLaunchEditor", "Clone window");
    connect(btnLaunchEditor_, &QPushButton::clicked, this, [this] { Guard([this] { LaunchEditor(); }); });
    btnPlaySource_ = ToolButton("btnPlaySource", "Play");
    connect(btnPlaySource_, &QPushButton::clicked, this, [this] {
        // The interface hook runs before onPlay, warnings are turned back on, and the Source tab
        // is shown again afterwards.
        Guard([this] {
            if (scriptFile_.empty())
                return;
            if (hooks.onInterfaceSave)
                hooks.onInterfaceSave();
            state_.WarningsSuppressed = false;
            if (hooks.onPlay)
                hooks.onPlay(scriptFile_);
            ShowTab(EditorTab::Source);
        });
    });

    auto* tools = new QHBoxLayout;
    tools->addWidget(btnPlaySource_);
    tools->addWidget(btnSaveEditor_);
    tools->addWidget(btnIndent_);
    tools->addWidget(btnLaunchEditor_);
    using EditCommand = void (*)(QPlainTextEdit&);
    // The lambdas capture nothing, so they convert to plain function pointers.
    const std::pair<const char*, EditCommand> editCommands[] = {
        {"btnCopy", [](QPlainTextEdit& view) { view.copy(); }},
        {"btnCut", [](QPlainTextEdit& view) { view.cut(); }},
        {"btnPaste", [](QPlainTextEdit& view) { view.paste(); }},
        {"btnUndo", [](QPlainTextEdit& view) { view.undo(); }},
        {"btnRedo", [](QPlainTextEdit& view) { view.redo(); }},
    };
    for (const auto& [name, command] : editCommands) {
        // mid(3) removes "btn", so "btnCopy" gets the caption "Copy".
        auto* button = ToolButton(name, QString(name).mid(3));
        const EditCommand run = command;
        connect(button, &QPushButton::clicked, this, [this, run] {
            // The command acts on the current target, so these buttons serve whichever view
            // SetSourceTarget chose.
            if (sourceTarget_)
                run(*sourceTarget_);
        });
        tools->addWidget(button);
    }
    btnCommands_ = ToolButton("btnCommands", "Commands");
    connect(btnCommands_, &QPushButton::clicked, this, [this] { templateMenu_->popup(QCursor::pos()); });
    tools->addWidget(btnCommands_);
    // The desktop's usual keys as well: a shortcut works only while its
    // button shows, so the keys never reach a page the user cannot see.
    const struct {
        const char* name;
        SearchKind kind;
        QKeySequence::StandardKey key;
    } searchCommands[] = {
        {"btnSearch", SearchKind::Find, QKeySequence::Find},
        {"btnSearchNext", SearchKind::FindNext, QKeySequence::FindNext},
        {"btnSearchPrevious", SearchKind::FindPrevious, QKeySequence::FindPrevious},
        {"btnReplace", SearchKind::Replace, QKeySequence::Replace},
    };
    for (const auto& [name, kind, key] : searchCommands) {
        auto* button = ToolButton(name, QString(name).mid(3));
        button->setShortcut(QKeySequence(key));
        // The init-capture copies kind, because a structured binding cannot be captured directly
        // before C++20.
        connect(button, &QPushButton::clicked, this, [this, kind = kind] {
            // When set, the hook replaces the built-in search entirely.
            if (hooks.onSearch)
                hooks.onSearch(kind);
            else
                Guard([&] { Search(kind); });
        });
        tools->addWidget(button);
    }
    tools->addStretch();
    auto* toolRow = new QHBoxLayout;
    toolRow->addWidget(new ScrollingRow(QStringLiteral("SourceTools"), tools, page), 1);
    toolRow->addWidget(LeaveButton(5), 0, Qt::AlignTop);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(toolRow);
    layout->addWidget(synEdit_, 1);
    return page;
}

void TPluginEdit::Search(SearchKind kind) {
    if (!sourceTarget_)
        return;
    // One search per view: the code box and the Source tab keep their own
    // from-caret state, and a view that goes takes its search with it.
    if (!search_ || search_->parent() != sourceTarget_) {
        // The old search is deleted before a new one is made for the current target and parented
        // to it.
        delete search_;
        search_ = new EditorSearch(*sourceTarget_, lang_, ui_, *searchState_);
        search_->setParent(sourceTarget_);
    }
    switch (kind) {
    case SearchKind::Find: search_->ShowSearchReplaceDialog(false); break;
    case SearchKind::Replace: search_->ShowSearchReplaceDialog(true); break;
    case SearchKind::FindNext: search_->DoSearchReplaceText(false, false); break;
    case SearchKind::FindPrevious: search_->DoSearchReplaceText(false, true); break;
    }
}

// Builds the template menu in the order ScriptTemplates lists its items. A group menu is made the
// first time a group name appears, and a submenu the first time a group and submenu pair appears.
// So two items in group "G" share one menu, while the same submenu name under two groups gives two
// submenus.
void TPluginEdit::BuildTemplateMenu() {
    templateMenu_ = new QMenu(this);
    templateMenu_->setObjectName("pmTemplates");
    std::map<std::string_view, QMenu*> groups;
    std::map<std::pair<std::string_view, std::string_view>, QMenu*> submenus;
    for (const ScriptTemplate& item : ScriptTemplates()) {
        QMenu*& group = groups[item.group];
        if (!group)
            group = templateMenu_->addMenu(QString::fromUtf8(item.group.data(), item.group.size()));
        QMenu* menu = group;
        if (!item.submenu.empty()) {
            QMenu*& submenu = submenus[{item.group, item.submenu}];
            if (!submenu)
                submenu = group->addMenu(QString::fromUtf8(item.submenu.data(), item.submenu.size()));
            menu = submenu;
        }
        const std::string_view caption = TemplateCaption(item);
        const QString text = QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size()));
        QAction* action = menu->addAction(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
        // The inserted text is kept on the action and also copied into the handler.
        action->setData(text);
        connect(action, &QAction::triggered, this, [this, text] { InsertTemplate(text); });
    }
}

// ---- Loading and saving -------------------------------------------------------

void TPluginEdit::SourceLoad() {
    // Resets the target to the Source editor, then loads and indents. The modified flag is cleared
    // after indenting, so changes made by indenting at load do not count as edits.
    logger_.Debug("Loading script source");
    sourceTarget_ = synEdit_;
    LoadSourceText();
    IndentSource();
    synEdit_->document()->setModified(false);
    SetSaveEnabled(false);
    if (isVisible() && ActiveTab() == EditorTab::Source)
        synEdit_->setFocus();
}

void TPluginEdit::LoadSourceText() {
    // A failed read throws with the system's message. scriptIsUtf8_ records the byte form of the
    // file as read.
    const std::optional<std::string> bytes = ReadFileBytes(scriptFile_);
    if (!bytes)
        throw EInOutError("Cannot read " + scriptFile_ + ": " + SysErrorMessage(GetLastError()), GetLastError());
    scriptIsUtf8_ = TextFormOf(*bytes) == TextForm::Utf8;
    // Joining with '\n' keeps the document's lines free of CR LF line ends.
    synEdit_->setPlainText(SplitFileLines(FromScript(*bytes)).join('\n'));
    synEdit_->document()->setModified(false);
}

void TPluginEdit::SourceSave() {
    // EditorActive is cleared first, so SaveSource does not give focus back to the editor while
    // the tab is being left.
    state_.EditorActive = false;
    TryAutoSave();
}

void TPluginEdit::TryAutoSave() {
    if (!SourceModified())
        return;
    bool save = false;
    // AutoSave 0 saves without asking and 2 asks. Any other value leaves the edits unsaved in the
    // document.
    switch (state_.options.AutoSave) {
    case 0: save = true; break;
    case 2: save = ui_.AskYesNo(Text("!#1694", "Save source before leaving?").toStdString()); break;
    default: break;
    }
    if (save) {
        SaveSource();
        logger_.Debug("Saving script source");
    }
}

// The Save button belongs to the script's own text: the code box, when it is
// the source target, keeps its own file and never overwrites the script.
void TPluginEdit::SaveSource() {
    if (scriptFile_.empty())
        return;
    // The Source text is always saved, whatever the current target. It is indented first, and
    // every line, the last included, ends in CR LF.
    IndentText(synEdit_);
    QString text;
    for (const QString& line : DocumentLines(*synEdit_->document()))
        text += line + "\r\n";
    const std::string bytes = ToScript(text);
    // If converting the text to bytes and back does not give the same text, some characters were
    // lost in ToScript; the user chooses whether to save anyway.
    if (FromScript(bytes) != text) {
        if (!ui_.AskYesNo("The text holds characters that this script's character set cannot store; they will be "
                          "saved as \"?\". Save anyway?"))
            return;
    }
    if (!WriteFileAtomic(scriptFile_, bytes))
        throw EInOutError("Cannot write " + scriptFile_ + ": " + SysErrorMessage(GetLastError()), GetLastError());
    // The modified flag is cleared only after the write succeeds; a failed write throws and keeps
    // the edits marked unsaved.
    synEdit_->document()->setModified(false);
    SetSaveEnabled(false);
    if (state_.EditorActive && state_.Mode == AppMode::Normal)
        synEdit_->setFocus();
}

bool TPluginEdit::SourceModified() const { return synEdit_->document()->isModified(); }

void TPluginEdit::SetSaveEnabled(bool enabled) { btnSaveEditor_->setEnabled(enabled); }

// ---- Commands -------------------------------------------------------------------

void TPluginEdit::IndentSource() {
    if (sourceTarget_)
        IndentText(sourceTarget_);
}

// Runs DoIndenting on a copy of the lines. When nothing changes, it returns without touching the
// document, so no undo step is added. The loop below pairs lines by index, so it expects
// DoIndenting to keep the line count.
void TPluginEdit::IndentText(QPlainTextEdit* edit) {
    QTextDocument& document = *edit->document();
    std::vector<std::string> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines.push_back(block.text().toStdString());
    std::vector<std::string> indented = lines;
    DoIndenting(indented, btnIndent_->isChecked());
    if (indented == lines)
        return;
    // Only changed lines are replaced, in one undo step, so the caret stays put.
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    int number = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next(), ++number) {
        const size_t index = static_cast<size_t>(number);
        if (indented[index] == lines[index])
            continue;
        cursor.setPosition(block.position());
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(QString::fromStdString(indented[index]));
    }
    cursor.endEditBlock();
    edit->viewport()->update();
}

// A null target falls back to the Source editor.
void TPluginEdit::SetSourceTarget(QPlainTextEdit* target) { sourceTarget_ = target ? target : synEdit_; }

// Inserted directly at the caret, so whatever the clipboard holds (text or
// anything else) stays as it was.
void TPluginEdit::InsertTemplate(const QString& text) {
    // The text goes in at the caret, replacing any selection, and focus returns to the target
    // view.
    if (!sourceTarget_)
        return;
    QTextCursor cursor = sourceTarget_->textCursor();
    cursor.insertText(text);
    sourceTarget_->setTextCursor(cursor);
    sourceTarget_->setFocus();
}

// Text from the API list is inserted just like a template.
void TPluginEdit::APIClick(const std::string& text) { InsertTemplate(ToQString(text)); }

// The copy reads the script: its path is one argument, never a command line.
void TPluginEdit::LaunchEditor() {
    // Does nothing without a script. Unsaved Source edits are saved first, so the new process
    // reads the current text. The whole "/read=" argument is passed as one list entry, and
    // hooks.startDetached replaces the process start when set.
    if (scriptFile_.empty())
        return;
    if (SourceModified())
        SaveSource();
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments{"/read=" + QString::fromStdString(scriptFile_)};
    const bool started =
        hooks.startDetached ? hooks.startDetached(program, arguments) : QProcess::startDetached(program, arguments);
    if (!started)
        ui_.ShowError("Failed to start " + program.toStdString());
}

}  // namespace qs
