// The Tools tabs together, and the options page.
#include "app/ToolsPages.h"

#include "app/Captions.h"
#include "app/ScrollingPage.h"
#include "app/ServerIndexPage.h"
#include "app/ToolsPageRules.h"
#include "engine/LanguageManager.h"
#include "engine/StartUp.h"
#include "engine/UiHost.h"
#include "platform/Profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qs {

namespace {

using OptionWriter = bool (TSettingsFile::*)(Options&, bool) const;

/// One check box of the options: the option it shows and, for the options
/// that are stored at once, the writer of its key. The others are stored when
/// the main window closes.
struct OptionBox {
    const char* name;
    const char* id;  ///< the caption's row in the language table
    // The English caption, passed through tr(). The language table may replace it later through
    // the id.
    const char* caption;
    // The member of Options that the box shows and sets. The click handler also compares it
    // against particular members to tell which host callback to call.
    bool Options::*option;
    // Called on program_.settings with the live options and the new value. A null writer means the
    // box only changes the in-memory option.
    OptionWriter writer;
};

// The boxes appear in this order, one per row, above the network box and the form.
const OptionBox kOptionBoxes[] = {
    {"chkErrorStop", "!#1141", "Stop the build on errors", &Options::ErrorStop, &TSettingsFile::ChangeErrorStop},
    {"chkForceWarning", "!#1142", "Show warnings as errors", &Options::ForceWarning, &TSettingsFile::ChangeForceWarning},
    {"chkParamCount", "!#1143", "Check the parameter count", &Options::ParameterCount, &TSettingsFile::ChangeParameterCount},
    {"chkSyntax", "!#1144", "Check the syntax of lines", &Options::SyntaxWarn, &TSettingsFile::ChangeSyntaxWarn},
    {"chkLogOriginal", "!#1145", "Log the original lines", &Options::LogOriginal, &TSettingsFile::ChangeLogOriginal},
    {"chkLogComment", "!#1146", "Log comments", &Options::LogComment, &TSettingsFile::ChangeLogComment},
    {"chkLogEnglish", "!#1147", "Keep the log in English", &Options::LogEnglish, &TSettingsFile::ChangeLogEnglish},
    {"cbViewLogAfterProcess", "!#1148", "Open log window after process", &Options::ViewLogAfterProcess,
     &TSettingsFile::ChangeViewLogAfterProcess},
    {"CheckBox6", "!#1149", "View log.html in browser after saving results", &Options::ViewLogInBrowser,
     &TSettingsFile::ChangeViewLogInBrowser},
    {"chkTimeStamp", "!#1150", "Log Name with TimeStamp", &Options::LogTimeStamp, &TSettingsFile::ChangeLogTimeStamp},
    {"chkAutoSave", "!#1151", "Save automatically", &Options::LogAuto, &TSettingsFile::ChangeLogAuto},
    {"chkStop", "!#1152", "Save log on Stop", &Options::LogStop, &TSettingsFile::ChangeLogStop},
    {"chkShowVariables", "!#1153", "Show variables in the log", &Options::ShowVariables, &TSettingsFile::ChangeShowVariables},
    {"chkRefreshButton", "!#1154", "Show the refresh button", &Options::EnableRefreshButton,
     &TSettingsFile::ChangeEnableRefreshButton},
    {"CheckBox8", "!#1155", "Associate on startup", &Options::RegisterExtensions, &TSettingsFile::ChangeRegisterExtensions},
    {"chkCodeBox", "!#1156", "Show the code box", &Options::EnableCodeBox, nullptr},
    {"chkAdvLaunch", "!#1157", "Launch external process", &Options::RunExternal, nullptr},
    {"chkAskDownload", "!#1158", "Ask before downloading", &Options::AskForDownload, nullptr},
    {"chkTimeout", "!#1159", "Answer questions after a timeout", &Options::UseTimeout, nullptr},
    {"chkRename", "!#1160", "Rename the current file when replacing it", &Options::RenameCurrent, nullptr},
};

// A "description|pattern" filter in the form that PickFile takes.
constexpr const char* kAllFilesFilter = "All files|*";

// Creates a push button with an object name, so that captions and lookups by name can reach it.
QPushButton* NamedButton(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

// Creates a line edit filled from a std::string through ToQString and gives it an object name.
QLineEdit* NamedEdit(const char* name, const std::string& text, QWidget* parent) {
    auto* edit = new QLineEdit(ToQString(text), parent);
    edit->setObjectName(name);
    return edit;
}

// Converts edited text to a UTF-8 std::string. Every edit box on the options page passes through
// this before its text reaches the settings or the window state.
std::string Utf8(const QString& text) { return FromQString(text, TextForm::Utf8); }

}  // namespace

// --- Options page --------------------------------------------------------------

OptionsPage::OptionsPage(ProgramContext& program, ToolsHost& host, QWidget* parent)
    : QWidget(parent), program_(program), host_(host) {
    // Unlike the other pages, the options page gets a fixed object name here.
    setObjectName("tshToolsOptions");
    // The options are taller than a small screen: they scroll.
    QWidget* content = ScrollingContent(this);
    // The layout goes on the scrolling content, not on the page itself. Otherwise the groups would
    // not scroll.
    auto* layout = new QVBoxLayout(content);
    // The group boxes are created first and filled by the three builders below. The order of the
    // addWidget calls fixes their top-to-bottom order.
    auto* options = Captioned(new QGroupBox(tr("Options"), content), "!#1124");
    auto* fileTypes = Captioned(new QGroupBox(tr("File types"), content), "!#1178");
    auto* branding = Captioned(new QGroupBox(tr("Program"), content), "!#1170");
    BuildOptionBoxes(options);
    BuildFileTypes(fileTypes);
    BuildBranding(branding);
    layout->addWidget(options);
    layout->addWidget(fileTypes);
    layout->addWidget(branding);
    layout->addStretch(1);
}

// Builds one check box per kOptionBoxes entry, then the network box, then a form for auto-save,
// the timeout and the online test host. Each control starts from program_.state.options.
void OptionsPage::BuildOptionBoxes(QWidget* box) {
    auto* layout = new QVBoxLayout(box);
    Options& options = program_.state.options;
    for (const OptionBox& entry : kOptionBoxes) {
        // The entry is copied into the lambda below, so the click handler keeps its own copy of
        // the table row rather than a reference to the loop variable.
        auto* check = Captioned(new QCheckBox(tr(entry.caption), box), entry.id);
        check->setObjectName(entry.name);
        check->setChecked(options.*entry.option);
        layout->addWidget(check);
        // clicked fires only on user action, never on setChecked, so the initial state set just
        // above does not write the settings back.
        connect(check, &QCheckBox::clicked, this, [this, entry](bool on) {
            Options& current = program_.state.options;
            // Options with a writer go through the settings file, which is left to apply the
            // change. The others only change the in-memory options.
            if (entry.writer)
                (program_.settings.*entry.writer)(current, on);
            else
                current.*entry.option = on;
            // Two options also change the main window at once. The host callbacks are optional, so
            // each call is guarded.
            if (entry.option == &Options::EnableCodeBox && host_.showCodeBox)
                host_.showCodeBox(on);
            if (entry.option == &Options::EnableRefreshButton && host_.showRefreshButton)
                host_.showRefreshButton(on);
        });
    }
    // The startup association stays hidden, as the program always had it.
    box->findChild<QCheckBox*>("CheckBox8")->hide();

    // The box shows the inverse of NetworkEnabled. A checked box means the network is off.
    auto* network = Captioned(new QCheckBox(tr("Disable network features"), box), "!#1161");
    network->setObjectName("CheckBox_disablenetwork");
    network->setChecked(!options.NetworkEnabled);
    layout->addWidget(network);
    connect(network, &QCheckBox::clicked, this, [this](bool disabled) {
        program_.state.options.NetworkEnabled = !disabled;
        // ToolsPages connects this signal to SetNetworkEnabled, which hides the web server tab and
        // tells the host.
        emit networkEnabledChanged(!disabled);
    });

    auto* form = new QFormLayout;
    auto* autoSave = new QComboBox(box);
    autoSave->setObjectName("cbAutoSaveEdit");
    // The index of each item is the stored AutoSave value: 0 On, 1 Off, 2 Ask.
    autoSave->addItems({tr("On"), tr("Off"), tr("Ask")});
    TagItems(autoSave, {"!#1162", "!#1163", "!#1164"});
    // An out-of-range stored value falls back to Ask. For example, AutoSave = 5 or -1 shows index
    // 2.
    autoSave->setCurrentIndex(options.AutoSave >= 0 && options.AutoSave <= 2 ? options.AutoSave : 2);
    // activated fires only on a user choice, not on the setCurrentIndex above, so opening the page
    // writes nothing.
    connect(autoSave, &QComboBox::activated, this,
            [this](int index) { program_.settings.ChangeAutoSave(program_.state.options, index); });
    form->addRow(CaptionLabel("!#1165", tr("Save the editor's source when leaving it"), box), autoSave);
    auto* timeout = new QSpinBox(box);
    timeout->setObjectName("UpDown1");
    // The spin box holds 0 to 3600 seconds, so a larger stored value is shown clamped to 3600.
    timeout->setRange(0, 3600);
    timeout->setValue(options.ValueTimeout);
    // This value is kept only in memory; nothing is written to the settings file here.
    connect(timeout, &QSpinBox::valueChanged, this, [this](int value) { program_.state.options.ValueTimeout = value; });
    form->addRow(CaptionLabel("!#1166", tr("Timeout in seconds"), box), timeout);
    txtOnline_ = NamedEdit("txtOnline", options.WebCheckDomain, box);
    // textEdited ignores setText, so only typing changes the stored domain.
    connect(txtOnline_, &QLineEdit::textEdited, this, [this](const QString& text) {
        program_.settings.ChangeWebCheckDomain(program_.state.options, Utf8(text));
    });
    form->addRow(CaptionLabel("!#1167", tr("Online test host"), box), txtOnline_);
    layout->addLayout(form);
}

// Builds the radio pair, the three program and argument edits, the browse button and the Register
// and Unregister buttons. It wires them so that the edits are usable only when another program is
// chosen.
void OptionsPage::BuildFileTypes(QWidget* box) {
    auto* layout = new QVBoxLayout(box);
    optQuillstack_ = Captioned(new QRadioButton(tr("Open and edit with this program"), box), "!#1168");
    optQuillstack_->setObjectName("optQuillstack");
    auto* optOther = Captioned(new QRadioButton(tr("Open and edit with another program"), box), "!#1169");
    optOther->setObjectName("optOtherProgram");
    // The page always opens with this program chosen, whatever is stored. The enableBoxes(true)
    // call below matches that state.
    optQuillstack_->setChecked(true);
    layout->addWidget(optQuillstack_);
    layout->addWidget(optOther);

    const WindowSettings& window = program_.window;
    // The three edits start from the window settings: the other program, the double-click
    // arguments and the right-click arguments.
    edit3_ = NamedEdit("Edit3", window.RegisterExtensionsWith, box);
    edit2_ = NamedEdit("Edit2", window.RegisterExtensionsDouble, box);
    edit5_ = NamedEdit("Edit5", window.RegisterExtensionsRight, box);
    auto* form = new QFormLayout;
    auto* programLine = new QHBoxLayout;
    programLine->addWidget(edit3_, 1);
    QPushButton* browse = Captioned(NamedButton("btnOpenWith", tr("..."), box), "!#1129");
    programLine->addWidget(browse);
    form->addRow(CaptionLabel("!#1170", tr("Program"), box), programLine);
    form->addRow(CaptionLabel("!#1171", tr("Open (double click)"), box), edit2_);
    form->addRow(CaptionLabel("!#1172", tr("Edit (right click)"), box), edit5_);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    QPushButton* add = Captioned(NamedButton("btnRegisterFileTypes", tr("Register"), box), "!#1173");
    QPushButton* remove = Captioned(NamedButton("btnUnregisterFileTypes", tr("Unregister"), box), "!#1174");
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // toggled passes true when this program is chosen. The edits and the browse button are then
    // disabled, and they are enabled again for another program.
    auto enableBoxes = [this, browse](bool thisProgram) {
        for (QWidget* edit : {static_cast<QWidget*>(edit3_), static_cast<QWidget*>(edit2_),
                              static_cast<QWidget*>(edit5_), static_cast<QWidget*>(browse)})
            edit->setEnabled(!thisProgram);
    };
    enableBoxes(true);
    connect(optQuillstack_, &QRadioButton::toggled, this, enableBoxes);
    connect(browse, &QPushButton::clicked, this, &OptionsPage::BrowseOpenWith);
    // Typing in any one of the three edits stores and writes all three.
    for (QLineEdit* edit : {edit3_, edit2_, edit5_})
        connect(edit, &QLineEdit::textEdited, this, &OptionsPage::SaveFileTypeTexts);
    connect(add, &QPushButton::clicked, this, [this] {
        // Register passes the choice as the boxes hold it now. The info message appears only when
        // the registration reports success.
        if (host_.registerFileTypes && host_.registerFileTypes(Choice()))
            program_.ui.ShowInfo("Added the new settings!");
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (host_.unregisterFileTypes && host_.unregisterFileTypes())
            program_.ui.ShowInfo("Removed all settings");
    });
}

// Builds the custom title and custom logo rows. Their edits start from the window settings.
void OptionsPage::BuildBranding(QWidget* box) {
    auto* form = new QFormLayout(box);
    const WindowSettings& window = program_.window;
    edit8_ = NamedEdit("Edit8", window.CustomTitle, box);
    connect(edit8_, &QLineEdit::textEdited, this, &OptionsPage::OnCustomTitle);
    form->addRow(CaptionLabel("!#1175", tr("Custom title"), box), edit8_);

    edit7_ = NamedEdit("Edit7", window.CustomLogo, box);
    auto* logoLine = new QHBoxLayout;
    logoLine->addWidget(edit7_, 1);
    QPushButton* browse = Captioned(NamedButton("btnLogoBrowse", tr("..."), box), "!#1129");
    QPushButton* noLogo = Captioned(NamedButton("btnNoLogo", tr("No logo"), box), "!#1177");
    logoLine->addWidget(browse);
    logoLine->addWidget(noLogo);
    form->addRow(CaptionLabel("!#1176", tr("Custom logo"), box), logoLine);
    connect(edit7_, &QLineEdit::textEdited, this, &OptionsPage::OnLogoBoxEdited);
    connect(browse, &QPushButton::clicked, this, &OptionsPage::BrowseLogo);
    connect(noLogo, &QPushButton::clicked, this, &OptionsPage::NoLogo);
}

// Reads the live widgets, not the stored settings, so unsaved radio and edit states are what get
// registered.
FileTypeChoice OptionsPage::Choice() const {
    FileTypeChoice choice;
    choice.openWithThisProgram = optQuillstack_->isChecked();
    choice.programFile = host_.programFile;
    choice.otherProgram = Utf8(edit3_->text());
    choice.openArguments = Utf8(edit2_->text());
    choice.editArguments = Utf8(edit5_->text());
    choice.baseDir = program_.state.BaseDir;
    return choice;
}

// Updates the window settings first and then writes each key, so memory and file agree after every
// keystroke.
void OptionsPage::SaveFileTypeTexts() {
    WindowSettings& window = program_.window;
    window.RegisterExtensionsWith = Utf8(edit3_->text());
    window.RegisterExtensionsDouble = Utf8(edit2_->text());
    window.RegisterExtensionsRight = Utf8(edit5_->text());
    program_.settings.WriteRegisterExtensionsWith(window.RegisterExtensionsWith);
    program_.settings.WriteRegisterExtensionsDouble(window.RegisterExtensionsDouble);
    program_.settings.WriteRegisterExtensionsRight(window.RegisterExtensionsRight);
}

void OptionsPage::BrowseOpenWith() {
    // The dialog starts from the path currently in the box. An empty optional means the user
    // cancelled, and nothing changes.
    const auto file = program_.ui.PickFile("Select a file to open with..", kAllFilesFilter, Utf8(edit3_->text()), false);
    if (!file)
        return;
    // setText does not raise textEdited, which is why the texts are saved explicitly on the next
    // line.
    edit3_->setText(QString::fromStdString(*file));
    SaveFileTypeTexts();
}

// An empty title removes the stored key and restores the default caption made from the program
// name and build tag. Any other title is written and wrapped by CustomCaption.
void OptionsPage::OnCustomTitle(const QString& text) {
    const std::string title = Utf8(text);
    program_.window.CustomTitle = title;
    QString caption;
    if (title.empty()) {
        DeletePrivateProfileKey(program_.settings.FileName(), "Custom", "Title");
        caption = ToQString("Quillstack " + GetBuildTag());
    } else {
        program_.settings.WriteCustomTitle(title);
        caption = ToQString(CustomCaption(title));
    }
    if (host_.setCaption)
        host_.setCaption(caption);
}

// Clearing the box by hand counts as choosing no logo.
void OptionsPage::OnLogoBoxEdited(const QString& text) {
    if (text.isEmpty())
        NoLogo();
}

// clear() does not raise textEdited, so calling it here does not re-enter OnLogoBoxEdited. An
// empty path tells the host to show the built-in logo.
void OptionsPage::NoLogo() {
    edit7_->clear();
    program_.window.CustomLogo.clear();
    program_.settings.WriteCustomLogo("");
    if (host_.setLogo)
        host_.setLogo({});
}

// Only a picture that CheckCustomLogo accepts is kept. It fills relative with the path under
// baseDir, which is what gets stored, and the host gets baseDir + relative.
void OptionsPage::BrowseLogo() {
    const std::string& baseDir = program_.state.BaseDir;
    const auto file = program_.ui.PickFile("Select new logo..", kAllFilesFilter, baseDir, false);
    if (!file)
        return;
    std::string relative;
    switch (CheckCustomLogo(*file, baseDir, relative)) {
        case LogoCheck::OutsideProgramFolder:
            program_.ui.ShowError("Please select a image on the same folder as the program or a related subfolder");
            return;
        case LogoCheck::UnsupportedFormat:
            program_.ui.ShowError("Image format not supported!");
            return;
        case LogoCheck::Accepted:
            break;
    }
    program_.window.CustomLogo = relative;
    program_.settings.WriteCustomLogo(relative);
    edit7_->setText(QString::fromStdString(relative));
    if (host_.setLogo)
        host_.setLogo(baseDir + relative);
}

// --- The tabs together -----------------------------------------------------------

ToolsPages::ToolsPages(ProgramContext& program, ToolsHost host, QWidget* parent)
    : QWidget(parent), program_(program), host_(std::move(host)) {
    // Any host callback left empty gets a default here. The pages hold a reference to this member,
    // so they see these defaults.
    setObjectName("ToolsPages");
    if (!host_.registerFileTypes)
        host_.registerFileTypes = [&program](const FileTypeChoice& choice) {
            // The default registration goes into the program's registry with the choice as given.
            return RegisterKnowFiletypes(choice, program.registry);
        };
    if (!host_.unregisterFileTypes)
        host_.unregisterFileTypes = [&program] { return unRegisterKnowFiletypes(program.registry); };
    if (!host_.pickFiles)
        host_.pickFiles = [this](const std::string& title, const std::string&) {
            std::vector<std::string> files;
            // Uses the title as the dialog caption. The file names are converted with toStdString,
            // which gives UTF-8.
            for (const QString& file : QFileDialog::getOpenFileNames(this, ToQString(title)))
                files.push_back(file.toStdString());
            return files;
        };
    if (!host_.startProgram)
        host_.startProgram = [](const std::string& file, const std::vector<std::string>& arguments) {
            QStringList list;
            for (const std::string& argument : arguments)
                list << QString::fromStdString(argument);
            // Starts the program with its arguments and does not wait for it. The result reports
            // only whether it started.
            return QProcess::startDetached(QString::fromStdString(file), list);
        };
    // A language applied on the language tab re-captions these tabs as well as the window.
    host_.languageChanged = [this, window = std::move(host_.languageChanged)] {
        ApplyLanguage();
        if (window)
            window();
    };

    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("pcTools");
    // Each page gets host_, the member, not the moved-from parameter. That way, the defaults and
    // the wrapped languageChanged above are what the pages call.
    options_ = new OptionsPage(program, host_, tabs_);
    create_ = new CreateScriptPage(program, host_, tabs_);
    convert_ = new ConvertPage(program, host_, tabs_);
    // The server index page takes the settings file, the base folder and the UI directly instead
    // of the host.
    serverIndex_ = new ServerIndexPage(program.settings.FileName(), program.state.BaseDir, program.ui, tabs_);
    languages_ = new LanguagePage(program, host_, tabs_);
    AddCaptionedTab(tabs_, options_, "!#1124", tr("Options"));
    AddCaptionedTab(tabs_, create_, "!#1125", tr("Create script"));
    AddCaptionedTab(tabs_, convert_, "!#1126", tr("Convert"));
    AddCaptionedTab(tabs_, serverIndex_, "!#1127", tr("Web server"));
    AddCaptionedTab(tabs_, languages_, "!#1620", tr("Language"));
    layout->addWidget(tabs_, 1);
    QPushButton* close = Captioned(NamedButton("btnToolsClose", tr("Close"), this), "!#1123");
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &ToolsPages::closeRequested);
    connect(options_, &OptionsPage::networkEnabledChanged, this, &ToolsPages::SetNetworkEnabled);
    // The web server tab starts hidden when the network is off. SetNetworkEnabled keeps it in step
    // afterwards.
    tabs_->setTabVisible(tabs_->indexOf(serverIndex_), program.state.options.NetworkEnabled);
    // Runs last, so that every page and tab already exists when the captions are applied.
    ApplyLanguage();
}

// Hides or shows the web server tab, then forwards the change to the host when it set a callback.
void ToolsPages::SetNetworkEnabled(bool enabled) {
    tabs_->setTabVisible(tabs_->indexOf(serverIndex_), enabled);
    if (host_.networkEnabledChanged)
        host_.networkEnabledChanged(enabled);
}

// Called from the constructor and from the wrapped languageChanged whenever a language is applied.
void ToolsPages::ApplyLanguage() { ApplyCaptions(this, program_.lang); }

}  // namespace qs
