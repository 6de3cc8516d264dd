// The editor window itself: its pages, the load-on-enter / save-on-leave
// protocol of the tabs, opening a script and leaving edit mode. The pages'
// own work lives in ScriptEditor<Page>.cpp.
#include "editor/ScriptEditor.h"

#include "editor/InterfaceDesigner.h"
#include "editor/ScriptHighlighter.h"
#include "editor/SearchReplace.h"
#include "engine/LanguageManager.h"
#include "engine/ScriptFunctions.h"
#include "engine/SettingsFile.h"
#include "engine/StartUp.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "widgets/QtText.h"
#include "widgets/QtUiHost.h"
#include "widgets/ScreenFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace qs {

// Every widget is built first, because the leave buttons and the language texts below reach into
// them. The designer is created last with the grid size stored in the settings; the other values
// that are read are not used here.
TPluginEdit::TPluginEdit(ProgramState& state, const TLangMan& lang, const TSettingsFile& settings, UiHost& ui,
                         QWidget* parent)
    : QWidget(parent), state_(state), lang_(lang), settings_(settings), ui_(ui),
      logger_(GetRootLogger(), "ScriptEditor"), searchState_(std::make_unique<SearchState>()) {
    setObjectName("PluginEdit");
    BuildWindow();
    const bool normal = state_.Mode == AppMode::Normal;
    // The leave buttons are only shown in Normal mode.
    for (QPushButton* button : leaveButtons_)
        button->setVisible(normal);
    ApplyLanguage();
    Options storedOptions;
    WindowSettings stored;
    settings_.Read(storedOptions, stored);
    designer_ = std::make_unique<InterfaceDesigner>(*this, state_, ui_, stored.InterfaceGrid);
}

TPluginEdit::~TPluginEdit() {
    // A search of the main window's code box may outlive the editor; it
    // must not keep the editor's search state.
    delete search_;
}

// ---- Window ---------------------------------------------------------------

void TPluginEdit::BuildWindow() {
    pcEditor_ = new QTabWidget(this);
    pcEditor_->setObjectName("pcEditor");
    tshInterface_ = BuildInterfacePage();
    tshDescription_ = BuildDescriptionPage();
    tshAttachments_ = BuildAttachmentsPage();
    tshOptions_ = BuildOptionsPage();
    tshSource_ = BuildSourcePage();
    // The tabs must be added in EditorTab order. Page, ActiveTab, ShowTab, LoadTab and SaveTab all
    // convert a tab index straight to EditorTab.
    for (QWidget* page : {tshInterface_, tshDescription_, tshAttachments_, tshOptions_, tshSource_})
        pcEditor_->addTab(page, QString());
    BuildTemplateMenu();
    // synEdit_ only exists once BuildSourcePage has run, so this assignment has to come after it.
    sourceTarget_ = synEdit_;
    // Recorded before the signal is connected, so the first currentChanged knows which tab it
    // leaves.
    currentIndex_ = pcEditor_->currentIndex();
    connect(pcEditor_, &QTabWidget::currentChanged, this, &TPluginEdit::OnCurrentChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcEditor_);
}

QWidget* TPluginEdit::BuildInterfacePage() {
    auto* page = new QWidget;
    page->setObjectName("tshInterface");
    scrInterfaceEdit_ = new QScrollArea(page);
    scrInterfaceEdit_->setObjectName("scrInterfaceEdit");
    auto* surface = new QWidget;
    surface->setObjectName("scrInterfaceEditSurface");
    scrInterfaceEdit_->setWidget(surface);
    // The surface inside the scroll area grows with the area.
    scrInterfaceEdit_->setWidgetResizable(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The numbers 1 to 5 appear in the buttons' object names; number 5 has the extra behaviour in
    // the handler below.
    buttons->addWidget(LeaveButton(1));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(scrInterfaceEdit_, 1);
    layout->addLayout(buttons);
    return page;
}

QPushButton* TPluginEdit::LeaveButton(int number) {
    auto* button = new QPushButton;
    button->setObjectName(QString("btnLeaveEditMode%1").arg(number));
    // The Source tab's button stops the source counting as edited before
    // its tab is saved, as closing the window does.
    connect(button, &QPushButton::clicked, this, [this, number] {
        if (number == 5)
            state_.EditorActive = false;
        LeaveEditMode();
    });
    // Collected so that the constructor and ApplyLanguage reach the button on every page.
    leaveButtons_.push_back(button);
    return button;
}

QWidget* TPluginEdit::Page(EditorTab tab) const { return pcEditor_->widget(static_cast<int>(tab)); }

EditorTab TPluginEdit::ActiveTab() const { return static_cast<EditorTab>(pcEditor_->currentIndex()); }

void TPluginEdit::ShowTab(EditorTab tab) { pcEditor_->setCurrentIndex(static_cast<int>(tab)); }

QString TPluginEdit::Text(const char* id, const char* fallback) const {
    // An empty result, such as an unknown id, falls back to the built-in English text. For
    // example, "!#1660" falls back to "Interface-Editor".
    const std::string text = lang_.Lang(id);
    return text.empty() ? QString::fromUtf8(fallback) : ToQString(text);
}

QString TPluginEdit::FromScript(const std::string& bytes) const {
    // Uses the text form found by ReadTextForm. Before any script is read, the text is treated as
    // ANSI.
    return ToQString(bytes, scriptIsUtf8_ ? TextForm::Utf8 : TextForm::Ansi);
}

std::string TPluginEdit::ToScript(const QString& text) const {
    return FromQString(text, scriptIsUtf8_ ? TextForm::Utf8 : TextForm::Ansi);
}

void TPluginEdit::ReadTextForm() {
    const std::optional<std::string> bytes = ReadFileBytes(scriptFile_);
    // A file that cannot be read counts as ANSI, the same as one that is not UTF-8.
    scriptIsUtf8_ = bytes && TextFormOf(*bytes) == TextForm::Utf8;
}

void TPluginEdit::Guard(const std::function<void()>& handler) {
    // Only exceptions derived from std::exception are logged and shown. Anything else passes
    // through to the caller.
    try {
        handler();
    } catch (const std::exception& e) {
        logger_.ErrorException("Editor action failed", e);
        ui_.ShowError(e.what());
    }
}

void TPluginEdit::ApplyLanguage() {
    const char* const tabIds[] = {"!#1660", "!#1661", "!#1662", "!#1663", "!#1664"};
    const char* const tabTexts[] = {"Interface-Editor", "Description", "Attachments", "Options", "Source"};
    for (int i = 0; i < 5; ++i)
        pcEditor_->setTabText(i, Text(tabIds[i], tabTexts[i]));
    for (QPushButton* button : leaveButtons_)
        button->setText(Text("!#1406", "Close edit mode"));

    chkProtected_->setText(Text("!#1665", "Mandatory"));
    chkProtected_->setToolTip(Text("!#1666", ""));
    chkNoWarn_->setText(Text("!#1682", "No Warning"));
    chkNoWarn_->setToolTip(Text("!#1683", ""));
    btnCalculateMD5_->setText(Text("!#1521", "Calculate MD5"));
    btnCalculateMD5_->setToolTip(Text("!#1520", ""));
    chkExtractWarn_->setText(Text("!#2250", "Warn if manual extract will overwrite existing file"));
    lblVersion_->setText(Text("!#1478", "Version"));

    // Every attachment button goes back to its built-in text, and then only the first one gets a
    // translated caption.
    for (auto& [button, fallback] : attachmentButtons_)
        button->setText(QString::fromUtf8(fallback));
    attachmentButtons_.front().first->setText(Text("!#1502", "Add.."));
    lvAttachments_->setHeaderLabels({Text("!#1510", "Filename"), Text("!#1511", "Size uncompressed"),
                                     Text("!#1512", "Encoded size")});
    // Each column is at least as wide as its caption, which a language may make longer.
    for (int column = 0; column < lvAttachments_->columnCount(); ++column) {
        const QString caption = lvAttachments_->headerItem()->text(column);
        // The 24 pixels added to the caption width leave room beyond the caption itself.
        const int needed = lvAttachments_->header()->fontMetrics().horizontalAdvance(caption) + 24;
        if (lvAttachments_->columnWidth(column) < needed)
            lvAttachments_->setColumnWidth(column, needed);
    }
    trAttachments_->setHeaderLabels({Text("!#1500", "Folders")});

    btnPlaySource_->setText(Text("!#1401", "Play"));
    btnLaunchEditor_->setToolTip(Text("!#1650", "Save script and launch another editor window"));
    btnCommands_->setText(Text("!#1548", "Commands"));

    // Refilling the list would otherwise fire its change signals. The previous selection is
    // restored, and Recommended (index 1) is chosen when no script is open or nothing was
    // selected.
    const QSignalBlocker block(cbScriptProfile_);
    const int profile = cbScriptProfile_->currentIndex();
    cbScriptProfile_->clear();
    cbScriptProfile_->addItems({Text("!#1030", "Minimum"), Text("!#1031", "Recommended"), Text("!#1032", "Complete"),
                                Text("!#1033", "Beta")});
    cbScriptProfile_->setCurrentIndex(scriptFile_.empty() || profile < 0 ? 1 : profile);
}

void TPluginEdit::FormShow() {
    ApplyLanguage();
    // The save button is only shown when auto-save is on and the editor is not read-only.
    btnSaveEditor_->setVisible(state_.options.AutoSave > 0 && state_.Mode != AppMode::Read);
    chkExtractWarn_->setChecked(state_.options.ExtractWarn);
    btnIndent_->setChecked(state_.options.SourceIndenting);
}

void TPluginEdit::AttachHighlighter(const std::function<void(QPlainTextEdit&)>& attach) {
    // A bad colour in the settings must not leave the editor half made.
    Guard([&] { attach(*synEdit_); });
}

// ---- Tabs -------------------------------------------------------------------

void TPluginEdit::LoadTab(int index) {
    // With no script open, no tab has anything to load.
    if (scriptFile_.empty())
        return;
    switch (static_cast<EditorTab>(index)) {
    case EditorTab::Interface:
        if (hooks.onInterfaceLoad)
            hooks.onInterfaceLoad();
        break;
    case EditorTab::Description: DescriptionLoad(); break;
    case EditorTab::Attachments: AttachmentsLoad(); break;
    case EditorTab::Options: OptionsLoad(); break;
    case EditorTab::Source: SourceLoad(); break;
    }
}

void TPluginEdit::SaveTab(int index) {
    // The attachment list is cleared even when no script is open, and before the check below.
    // Attachments have nothing to write back.
    if (static_cast<EditorTab>(index) == EditorTab::Attachments)
        AttachmentsClear();
    if (scriptFile_.empty())
        return;
    switch (static_cast<EditorTab>(index)) {
    case EditorTab::Interface:
        if (hooks.onInterfaceSave)
            hooks.onInterfaceSave();
        break;
    case EditorTab::Description: DescriptionSave(); break;
    case EditorTab::Attachments: break;
    case EditorTab::Options: OptionsSave(); break;
    case EditorTab::Source: SourceSave(); break;
    }
}

void TPluginEdit::ReloadActiveTab() { LoadTab(pcEditor_->currentIndex()); }

void TPluginEdit::SaveActiveTab() { SaveTab(pcEditor_->currentIndex()); }

// Qt reports a tab change after it happened, so leaving a tab is saved here
// and a refused change is undone without loading anything.
void TPluginEdit::OnCurrentChanged(int index) {
    const int previous = currentIndex_;
    // The previous index is -1 when there was no tab before, and then nothing is saved.
    if (previous >= 0 && previous != index) {
        logger_.Debug("Tab changing: " + FromQString(pcEditor_->tabText(previous)));
        bool refused = false;
        try {
            SaveTab(previous);
        } catch (const TabChangeAbortException&) {
            refused = true;
        } catch (const std::exception& e) {
            logger_.ErrorException("Leaving the tab failed", e);
            ui_.ShowError(e.what());
            refused = true;
        }
        if (refused) {
            // Without the blocker, switching back would call this handler again and save the tab
            // again. currentIndex_ keeps the previous tab.
            const QSignalBlocker block(pcEditor_);
            pcEditor_->setCurrentIndex(previous);
            return;
        }
    }
    currentIndex_ = index;
    logger_.Debug("Tab changed: " + FromQString(pcEditor_->tabText(index)));
    // Source edits only count as active while the window is visible and the Source tab is shown.
    state_.EditorActive = !pcEditor_->isHidden() && index == static_cast<int>(EditorTab::Source);
    if (hooks.onDisableDesignerFrame)
        hooks.onDisableDesignerFrame();
    // A failed load is reported but does not undo the change of tab.
    Guard([&] { LoadTab(index); });
}

// ---- Edit mode --------------------------------------------------------------

void TPluginEdit::OpenScript(const std::string& scriptFile, const std::string& projectFile) {
    if (!FileExists(scriptFile))
        throw EFileNotFoundException(scriptFile);
    scriptFile_ = scriptFile;
    // A project file that does not exist is stored as empty.
    projectFile_ = FileExists(projectFile) ? projectFile : std::string();
    logger_.Debug("Editing script: " + scriptFile_);
    // Must come before the tab is loaded, so the loaded text is converted with this script's form.
    ReadTextForm();
    ReloadActiveTab();
    state_.EditorActive = ActiveTab() == EditorTab::Source;
}

void TPluginEdit::LeaveEditMode() {
    Guard([this] {
        if (scriptFile_.empty())
            return;
        // The interface page is scrolled back to its origin before the active tab is saved.
        scrInterfaceEdit_->horizontalScrollBar()->setValue(0);
        scrInterfaceEdit_->verticalScrollBar()->setValue(0);
        SaveActiveTab();
        // The design surface gets the window's palette again.
        scrInterfaceEdit_->widget()->setPalette(palette());
        state_.EditorActive = false;
        if (hooks.onLeaveEditMode)
            hooks.onLeaveEditMode();
    });
}

bool TPluginEdit::FormCloseQuery() {
    // Cleared before anything is saved, so a failing save still leaves edits counted as inactive.
    state_.EditorActive = false;
    bool closed = false;
    Guard([this, &closed] {
        // The interface is saved through the hook whichever tab is active, and then the active tab
        // is saved as well.
        if (!scriptFile_.empty() && hooks.onInterfaceSave)
            hooks.onInterfaceSave();
        if (!scriptFile_.empty()) {
            SaveActiveTab();
            state_.EditorActive = false;
            if (hooks.onLeaveEditMode)
                hooks.onLeaveEditMode();
        }
        // Only reached when nothing above threw. Guard swallows a failure, so the method returns
        // false and the close is refused.
        closed = true;
    });
    return closed;
}

// ---- The editor modes of the command line ------------------------------------

namespace {

class StandAloneEditor : public TPluginEdit {
public:
    StandAloneEditor(ProgramState& state, const TLangMan& lang, const TSettingsFile& settings, UiHost& ui)
        : TPluginEdit(state, lang, settings, ui), editorState_(state), texts_(lang), host_(ui) {}

protected:
    void showEvent(QShowEvent* event) override {
        // Runs before the base class's show handling, so texts and options are set before the
        // window appears.
        FormShow();
        TPluginEdit::showEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        // The close proceeds only if the source edits may go and the editor's own close checks
        // pass.
        if (!KeepSourceEdits() || !FormCloseQuery())
            event->ignore();
    }

private:
    // Leaving the Source tab does not save in this mode, but closing the
    // window would drop the edits without a word: the user decides. False
    // when the window must stay because the edits could not be saved.
    bool KeepSourceEdits() {
        // Only the Editor mode with a modified Source tab needs asking; every other case closes as
        // usual.
        if (editorState_.Mode != AppMode::Editor || ActiveTab() != EditorTab::Source || !SourceModified())
            return true;
        // Answering no closes the window and drops the edits.
        if (!host_.AskYesNo(texts_.Lang("!#1694")))
            return true;
        try {
            SaveSource();
        } catch (const std::exception& e) {
            host_.ShowError(e.what());
        }
        // A failed save leaves the source modified, which keeps the window open.
        return !SourceModified();
    }

    ProgramState& editorState_;
    const TLangMan& texts_;
    UiHost& host_;
};

}  // namespace

int RunScriptEditor(ProgramContext& program, const std::string& file, AppMode mode, int argc, char** argv) {
    // A QApplication is only created if none exists. It is declared before the editor and ui, so
    // it is destroyed after them.
    std::unique_ptr<QApplication> application;
    if (!QApplication::instance())
        application = std::make_unique<QApplication>(argc, argv);

    QtUiHost ui;
    program.state.Mode = mode;
    // Turning auto-save on makes FormShow show the save button, except in Read mode.
    program.state.options.AutoSave = 1;
    StandAloneEditor editor(program.state, program.lang, program.settings, ui);
    ui.SetOwner(&editor);
    const std::shared_ptr<TSynQuillstackSyn> highlighter = ProgramScriptHighlighter();
    // The highlighter's options are loaded from the settings file before it is attached. The
    // lambda only uses it inside the call, so capturing by reference is enough.
    LoadHighlighterOptions(*highlighter, program.state.SettingsFile);
    editor.AttachHighlighter([&highlighter](QPlainTextEdit& view) { ScriptHighlighter::Attach(view, highlighter); });
    QTabWidget* pages = editor.PageControl();
    // Read mode hides every tab except Source.
    if (mode == AppMode::Read) {
        for (int i = 0; i < pages->count(); ++i)
            pages->setTabVisible(i, i == static_cast<int>(EditorTab::Source));
    }
    editor.ShowTab(EditorTab::Source);
    // The buttons are found by object name, and any that is not found is skipped.
    for (const char* name : {"btnPlaySource", "btnLaunchEditor"})
        if (auto* button = editor.findChild<QPushButton*>(name))
            button->hide();
    editor.setWindowTitle(QString::fromStdString(ExtractFileName(file)));
    // Starts at 900x650, adjusted so the window fits the screen.
    ResizeWithinScreen(editor, QSize(900, 650));
    editor.show();

    // A file that does not exist leaves the window empty, without a message.
    if (FileExists(file)) {
        std::string projectFile;
        // FindProjectFolder fills projectFile, and OpenScript drops it if that file does not
        // exist.
        FindProjectFolder(file, projectFile);
        editor.OpenScript(file, projectFile);
    }
    // Returns the exit code once the event loop ends.
    return QApplication::exec();
}

}  // namespace qs
