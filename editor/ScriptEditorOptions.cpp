// The Options tab: the scripts this one ticks (Depend) or unticks (Disable),
// the Mandatory and NoWarning flags, and the script's MD5 digest.
#include "editor/ScriptEditor.h"
#include "widgets/PasteSafeTextEdit.h"

#include "platform/CommaText.h"
#include "platform/Text.h"
#include "services/Md5.h"
#include "services/ScriptIniFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qs {

namespace {

/// One entry per line; blank lines name no script and are left out.
std::vector<std::string> MemoEntries(const std::vector<std::string>& lines) {
    // Kept lines are not trimmed: {"A", "  ", " B"} gives {"A", " B"}.
    std::vector<std::string> entries;
    for (const std::string& line : lines)
        if (!Trim(line).empty())
            entries.push_back(line);
    return entries;
}

}  // namespace

// Creates the Options widgets. The two checkboxes made here are also set by DescriptionLoad, so
// this page must be built before the Description page loads.
QWidget* TPluginEdit::BuildOptionsPage() {
    auto* page = new QWidget;
    page->setObjectName("tshOptions");
    memDepends_ = new PasteSafeTextEdit;
    memDepends_->setObjectName("memDepends");
    memDisable_ = new PasteSafeTextEdit;
    memDisable_->setObjectName("memDisable");
    chkProtected_ = new QCheckBox;
    chkProtected_->setObjectName("chkProtected");
    chkNoWarn_ = new QCheckBox;
    chkNoWarn_->setObjectName("chkNoWarn");
    btnCalculateMD5_ = new QPushButton;
    btnCalculateMD5_->setObjectName("btnCalculateMD5");
    edMD5_ = new QLineEdit;
    edMD5_->setObjectName("edMD5");
    // The digest is shown only; it is filled by CalculateMD5.
    edMD5_->setReadOnly(true);

    // textChanged fires on every edit, so each keystroke rewrites the key at once; nothing waits
    // for OptionsSave.
    connect(memDepends_, &QPlainTextEdit::textChanged, this,
            [this] { Guard([this] { DependsChanged(memDepends_, "Depend"); }); });
    connect(memDisable_, &QPlainTextEdit::textChanged, this,
            [this] { Guard([this] { DependsChanged(memDisable_, "Disable"); }); });
    // clicked fires only on user clicks, not on setChecked, so DescriptionLoad's setChecked calls
    // write nothing back.
    connect(chkProtected_, &QCheckBox::clicked, this,
            [this](bool on) { Guard([this, on] { WriteFlag("Mandatory", on); }); });
    connect(chkNoWarn_, &QCheckBox::clicked, this,
            [this](bool on) { Guard([this, on] { WriteFlag("NoWarning", on); }); });
    connect(btnCalculateMD5_, &QPushButton::clicked, this, [this] { Guard([this] { CalculateMD5(); }); });

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Depend"), 0, 0);
    grid->addWidget(new QLabel("Disable"), 0, 1);
    grid->addWidget(memDepends_, 1, 0);
    grid->addWidget(memDisable_, 1, 1);
    auto* flags = new QHBoxLayout;
    flags->addWidget(chkProtected_);
    flags->addWidget(chkNoWarn_);
    flags->addStretch();
    auto* digest = new QHBoxLayout;
    digest->addWidget(btnCalculateMD5_);
    digest->addWidget(edMD5_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(LeaveButton(4));
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid, 1);
    layout->addLayout(flags);
    layout->addLayout(digest);
    layout->addLayout(bottom);
    return page;
}

void TPluginEdit::OptionsLoad() {
    logger_.Debug("Loading script options");
    // Each stored comma text becomes one memo line per entry.
    auto fill = [this](QPlainTextEdit* memo, const char* key) {
        const std::vector<std::string> entries = SplitCommaText(IniRead(scriptFile_, "Main", key));
        QStringList lines;
        for (const std::string& entry : entries)
            lines << FromScript(entry);
        // Without the blocker, setPlainText would emit textChanged, and loading would rewrite the
        // key and call onDependsChanged.
        const QSignalBlocker block(memo);
        memo->setPlainText(lines.join('\n'));
    };
    fill(memDisable_, "Disable");
    fill(memDepends_, "Depend");
}

// Writes nothing: Depend, Disable and the flags are written as they change.
void TPluginEdit::OptionsSave() { logger_.Debug("Saving script options"); }

// Does nothing when no script is open. Otherwise it converts every memo line, drops blank ones,
// joins the rest with JoinCommaText and writes the result, an empty text included. The hook
// receives the same text that was written.
void TPluginEdit::DependsChanged(QPlainTextEdit* memo, const char* key) {
    if (scriptFile_.empty())
        return;
    std::vector<std::string> lines;
    for (const QString& line : memo->toPlainText().split('\n'))
        lines.push_back(ToScript(line));
    const std::string commaText = JoinCommaText(MemoEntries(lines));
    IniWriteString(scriptFile_, "Main", key, commaText);
    if (hooks.onDependsChanged)
        hooks.onDependsChanged(key, commaText);
}

void TPluginEdit::WriteFlag(const char* key, bool on) {
    if (!scriptFile_.empty())
        IniWriteString(scriptFile_, "Main", key, on ? "True" : "False");
}

// The digest is of the file on disk, so unsaved Source edits do not change it.
void TPluginEdit::CalculateMD5() {
    if (!scriptFile_.empty())
        edMD5_->setText(QString::fromStdString(FileMD5(scriptFile_)));
}

}  // namespace qs
