// The Attachments tab: the script's attachment folders and their files, and
// the commands that add, extract, run and remove them.
#include "editor/ScriptEditor.h"

#include "editor/FileEncoderWizard.h"
#include "engine/LanguageManager.h"
#include "engine/SettingsFile.h"
#include "engine/UiHost.h"
#include "platform/CommaText.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/TempFolder.h"
#include "platform/Text.h"
#include "services/ScriptAttachments.h"
#include "services/ScriptIniFile.h"

#include <algorithm>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qs {

namespace {

// Shown by ExtractFiles when no folder is current; the next message is shown when a folder is
// current but no file in the list is selected.
constexpr const char* kNoFolderText = "You have to select a folder from where to extract files from..";
constexpr const char* kNoFileText = "You have to select at least one file to extract from the list..";

}  // namespace

// Builds the folder tree on the left (stretch 1) and a three-column file list on the right
// (stretch 3), a hidden progress panel, one button per command, and leave button 3. Each command
// is also an item in the list's context menu, and every handler runs through Guard, so an
// exception reaches the user as an error message.
QWidget* TPluginEdit::BuildAttachmentsPage() {
    auto* page = new QWidget;
    page->setObjectName("tshAttachments");
    trAttachments_ = new QTreeWidget;
    trAttachments_->setObjectName("trAttachments");
    trAttachments_->setRootIsDecorated(false);
    lvAttachments_ = new QTreeWidget;
    lvAttachments_->setObjectName("lvAttachments");
    lvAttachments_->setColumnCount(3);
    lvAttachments_->setRootIsDecorated(false);
    lvAttachments_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvAttachments_->setContextMenuPolicy(Qt::CustomContextMenu);
    pnlProgress_ = new QLabel;
    pnlProgress_->setObjectName("pnlProgress");
    pnlProgress_->setFrameShape(QFrame::Panel);
    pnlProgress_->hide();
    chkExtractWarn_ = new QCheckBox;
    chkExtractWarn_->setObjectName("chkExtractWarn");
    // The box starts from the in-memory option, and ExtractWarnClicked writes each click back to
    // it, so the two stay in step.
    chkExtractWarn_->setChecked(state_.options.ExtractWarn);

    // Changing the current folder refills the file list for that folder.
    connect(trAttachments_, &QTreeWidget::currentItemChanged, this,
            [this] { Guard([this] { FillAttachmentList(); }); });
    connect(lvAttachments_, &QTreeWidget::itemDoubleClicked, this, [this] { Guard([this] { ExecFile(); }); });
    connect(chkExtractWarn_, &QCheckBox::clicked, this,
            [this](bool on) { Guard([this, on] { ExtractWarnClicked(on); }); });

    // One row per command: its object name, its English caption and the member it runs. The same
    // member serves both the button and the context-menu item.
    struct Command {
        const char* name;
        const char* caption;
        void (TPluginEdit::*handler)();
    };
    const Command commands[] = {
        {"btnAddFiles", "Add..", &TPluginEdit::AddFiles},
        {"btnExtractFiles", "Extract..", &TPluginEdit::ExtractFiles},
        {"btnExecFile", "Execute..", &TPluginEdit::ExecFile},
        {"btnOpenWith", "Open with..", &TPluginEdit::OpenWith},
        {"btnExtractToScriptPath", "Extract to script path", &TPluginEdit::ExtractToScriptPath},
        {"btnNewFolder", "New folder..", &TPluginEdit::NewFolder},
        {"btnRemoveFiles", "Remove File(s)", &TPluginEdit::RemoveFiles},
        {"btnRemoveFolder", "Remove Folder", &TPluginEdit::RemoveFolder},
    };
    auto* listMenu = new QMenu(lvAttachments_);
    auto* buttons = new QHBoxLayout;
    for (const Command& command : commands) {
        auto* button = new QPushButton(command.caption);
        button->setObjectName(command.name);
        // The member pointer is copied into the lambdas because `command` refers to a local array
        // that is gone once this function returns.
        const auto handler = command.handler;
        connect(button, &QPushButton::clicked, this, [this, handler] { Guard([this, handler] { (this->*handler)(); }); });
        listMenu->addAction(command.caption, this, [this, handler] { Guard([this, handler] { (this->*handler)(); }); });
        attachmentButtons_.emplace_back(button, command.caption);
        buttons->addWidget(button);
    }
    // The click point arrives in viewport coordinates and is mapped to the screen for popup.
    connect(lvAttachments_, &QWidget::customContextMenuRequested, this,
            [this, listMenu](const QPoint& at) { listMenu->popup(lvAttachments_->viewport()->mapToGlobal(at)); });

    auto* lists = new QHBoxLayout;
    lists->addWidget(trAttachments_, 1);
    lists->addWidget(lvAttachments_, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkExtractWarn_);
    bottom->addStretch();
    bottom->addWidget(LeaveButton(3));
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(lists, 1);
    layout->addWidget(pnlProgress_);
    layout->addLayout(buttons);
    layout->addLayout(bottom);
    return page;
}

// Rebuilds the tree with one node per non-empty folder name. The shown text goes through
// FromScript, while the raw script bytes are kept in UserRole, so lookups and file calls use the
// exact name from the file. Signals are blocked so that adding and selecting nodes does not refill
// the list on each step; the one explicit FillAttachmentList below does that instead.
void TPluginEdit::AttachmentsLoad() {
    logger_.Debug("Loading script attachments");
    AttachmentsClear();
    const QSignalBlocker block(trAttachments_);
    for (const std::string& folder : AttachmentFolders(scriptFile_)) {
        if (folder.empty())
            continue;
        auto* node = new QTreeWidgetItem(trAttachments_, {FromScript(folder)});
        node->setData(0, Qt::UserRole, QByteArray::fromStdString(folder));
    }
    if (trAttachments_->topLevelItemCount() > 0) {
        trAttachments_->setCurrentItem(trAttachments_->topLevelItem(0));
        FillAttachmentList();
    }
}

// Runs from the file encoder's signal, hence Guard. The folder is matched by its shown text in any
// case; when nothing matches, the first folder chosen by AttachmentsLoad stays current. The
// explicit fill covers that case, since no selection change fires. The source text is reloaded
// because attaching rewrote the script file.
void TPluginEdit::AttachmentsChanged(const QString& folder) {
    Guard([&] {
        if (scriptFile_.empty())
            return;
        AttachmentsLoad();
        for (int i = 0; i < trAttachments_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* node = trAttachments_->topLevelItem(i);
            if (node->text(0).compare(folder, Qt::CaseInsensitive) == 0) {
                trAttachments_->setCurrentItem(node);
                break;
            }
        }
        FillAttachmentList();
        LoadSourceText();
    });
}

// Resetting listedFolder_ makes the next fill count as a new folder, so no earlier selection is
// carried over.
void TPluginEdit::AttachmentsClear() {
    const QSignalBlocker block(trAttachments_);
    trAttachments_->clear();
    lvAttachments_->clear();
    listedFolder_.clear();
}

// A refill of the same folder keeps the files that were selected.
void TPluginEdit::FillAttachmentList() {
    // The selection survives only a refill of the same folder. For example, with a and b selected
    // in folder X, a refill after an extract keeps a and b selected, while switching to folder Y
    // selects nothing.
    const std::string folder = SelectedFolder();
    const std::vector<std::string> kept = folder == listedFolder_ ? SelectedFiles() : std::vector<std::string>();
    lvAttachments_->clear();
    listedFolder_ = folder;
    // listedFolder_ is already updated here, so an empty folder or script still leaves the list
    // empty and recorded.
    if (folder.empty() || scriptFile_.empty())
        return;
    const std::optional<std::vector<std::string>> files = AttachedFiles(scriptFile_, folder);
    // A folder whose files cannot be listed also leaves the list empty.
    if (!files)
        return;
    for (const std::string& file : *files) {
        // The value under this file's key, in the folder's section, is split as comma text. Its
        // first two fields fill columns 1 and 2: "120,80" fills both, while "120" fills only
        // column 1 and leaves column 2 blank.
        const std::vector<std::string> sizes = SplitCommaText(IniRead(scriptFile_, folder, file));
        auto* row = new QTreeWidgetItem(lvAttachments_, {FromScript(file)});
        row->setData(0, Qt::UserRole, QByteArray::fromStdString(file));
        row->setSelected(std::find(kept.begin(), kept.end(), file) != kept.end());
        for (int column = 1; column <= 2; ++column)
            if (sizes.size() >= static_cast<size_t>(column))
                row->setText(column, FromScript(sizes[static_cast<size_t>(column - 1)]));
    }
}

// Returns the raw bytes stored in UserRole, not the shown text; it is empty when no node is
// current.
std::string TPluginEdit::SelectedFolder() const {
    const QTreeWidgetItem* node = trAttachments_->currentItem();
    return node ? node->data(0, Qt::UserRole).toByteArray().toStdString() : std::string();
}

// Selected rows in list order, as raw bytes.
std::vector<std::string> TPluginEdit::SelectedFiles() const {
    std::vector<std::string> files;
    for (int i = 0; i < lvAttachments_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lvAttachments_->topLevelItem(i);
        if (row->isSelected())
            files.push_back(row->data(0, Qt::UserRole).toByteArray().toStdString());
    }
    return files;
}

void TPluginEdit::ShowProgressPanel(const QString& text) {
    pnlProgress_->setText(text);
    pnlProgress_->show();
    // repaint paints the panel at once. The work that follows runs without returning to the event
    // loop, so the panel would otherwise not appear until that work is done.
    pnlProgress_->repaint();
}

void TPluginEdit::HideProgressPanel() { pnlProgress_->hide(); }

void TPluginEdit::AddFiles() {
    if (scriptFile_.empty())
        return;
    // A set hook replaces the editor's own file encoder.
    if (hooks.onAddFiles)
        hooks.onAddFiles();
    else
        ShowFileEncoder();
}

void TPluginEdit::ShowFileEncoder() {
    if (scriptFile_.empty())
        return;
    const std::string folder = SelectedFolder();
    // The wizard is created once and parented to the editor, and its signal is connected once.
    // Later calls only point the wizard at the current script and folder.
    if (!encoderWizard_) {
        encoderWizard_ = new FileEncoderWizard(scriptFile_, folder, state_.BaseDir, ui_, this);
        connect(encoderWizard_, &FileEncoderWizard::attachmentsChanged, this,
                [this](const QString& changedFolder) { AttachmentsChanged(changedFolder); });
    } else {
        encoderWizard_->SetScript(scriptFile_, folder);
    }
    encoderWizard_->SetProjectFile(projectFile_);
    encoderWizard_->show();
    encoderWizard_->raise();
    encoderWizard_->activateWindow();
}

void TPluginEdit::ExtractFiles() {
    if (scriptFile_.empty())
        return;
    const std::string folder = SelectedFolder();
    if (folder.empty()) {
        ui_.ShowInfo(kNoFolderText);
        return;
    }
    const std::vector<std::string> files = SelectedFiles();
    if (files.empty()) {
        ui_.ShowInfo(kNoFileText);
        return;
    }
    // The picker starts in the script's directory, and cancelling it does nothing.
    const std::optional<std::string> target =
        ui_.PickFolder("Select a folder to extract file", ExtractFileDir(scriptFile_));
    if (!target)
        return;
    // A manual extract asks before it overwrites, when the user wants that.
    ConfirmOverwrite confirm;
    // Without ExtractWarn, confirm stays empty. With it, the same question is asked whatever the
    // file name.
    if (state_.options.ExtractWarn)
        confirm = [this](const std::string&) { return ui_.AskYesNo(lang_.Lang("!#2251")); };
    ShowProgressPanel("Extracting selected file(s) to disk, please wait..");
    std::vector<std::string> failed;
    // Every selected file is tried; the failures are reported together in one comma-joined error.
    for (const std::string& file : files)
        if (!ExtractFile(scriptFile_, folder, file, *target, confirm))
            failed.push_back(file);
    HideProgressPanel();
    // The refill is of the same folder, so the selection is kept.
    FillAttachmentList();
    if (!failed.empty())
        ui_.ShowError("Failed to extract: " + JoinCommaText(failed));
}

// Also the double-click handler. Only the first selected file runs, and since the run waits, the
// panel stays up while the program is open.
void TPluginEdit::ExecFile() {
    const std::string folder = SelectedFolder();
    const std::vector<std::string> files = SelectedFiles();
    if (scriptFile_.empty() || folder.empty() || files.empty())
        return;
    ShowProgressPanel("Extracting and running selected file\nPlease wait until it is closed..");
    const bool ran = hooks.openAttachedFile ? hooks.openAttachedFile(scriptFile_, folder, files.front())
                                            : OpenAttachedFile(scriptFile_, folder, files.front());
    HideProgressPanel();
    if (!ran)
        ui_.ShowError("Failed to run: " + files.front());
}

// Linux has no system-wide "Open with" chooser: the user picks the program,
// which then gets the extracted copy as its one argument (no shell).
void TPluginEdit::OpenWith() {
    const std::string folder = SelectedFolder();
    const std::vector<std::string> files = SelectedFiles();
    if (scriptFile_.empty() || folder.empty() || files.empty())
        return;
    // The copy goes to the program's temp folder; a missing temp folder or a failed extract stops
    // here with an error.
    const std::string temp = ProgramTempFolder();
    if (temp.empty() || !DirectoryExists(temp) || !ExtractFile(scriptFile_, folder, files.front(), temp)) {
        ui_.ShowError("Failed to extract: " + files.front());
        return;
    }
    const std::optional<std::string> program = ui_.PickFile("Open with", "Programs|*", "/usr/bin/", false);
    if (!program)
        return;
    const QString copy = QString::fromStdString(JoinPath(temp, files.front()));
    const QString programPath = QString::fromStdString(*program);
    // The extracted copy's full path is the program's only argument.
    const bool started = hooks.startDetached ? hooks.startDetached(programPath, {copy})
                                             : QProcess::startDetached(programPath, {copy});
    if (!started)
        ui_.ShowError("Failed to start: " + *program);
}

// Counts the successes and the failures separately. With 3 files selected and 1 failing, the error
// names that one file and the info then reports 2 files. The info is shown even when the count is
// 0.
void TPluginEdit::ExtractToScriptPath() {
    const std::string folder = SelectedFolder();
    const std::string scriptDir = ExtractFileDir(scriptFile_);
    if (scriptFile_.empty() || folder.empty() || !DirectoryExists(scriptDir))
        return;
    const std::vector<std::string> files = SelectedFiles();
    int extracted = 0;
    std::vector<std::string> failed;
    for (const std::string& file : files) {
        if (ExtractFile(scriptFile_, folder, file, scriptDir))
            ++extracted;
        else
            failed.push_back(file);
    }
    if (!failed.empty())
        ui_.ShowError("Failed to extract: " + JoinCommaText(failed));
    const std::string where = "\n[" + scriptDir + "]";
    if (extracted == 1)
        ui_.ShowInfo("Sucessfully extracted 1 file to:" + where);
    else
        ui_.ShowInfo("Sucessfully extracted " + std::to_string(extracted) + " files to:" + where);
}

void TPluginEdit::NewFolder() {
    if (scriptFile_.empty())
        return;
    // Pending source edits are written before the new folder section is added to the script file.
    if (SourceModified())
        SaveSource();
    const std::optional<std::string> name = ui_.InputBox("Make a new folder..", "Please choose a name", "Folder");
    if (!name || name->empty())
        return;
    // A name that matches an existing folder under SameTextAnsi ends the call without a message.
    for (int i = 0; i < trAttachments_->topLevelItemCount(); ++i)
        if (SameTextAnsi(trAttachments_->topLevelItem(i)->data(0, Qt::UserRole).toByteArray().toStdString(), *name))
            return;
    // The name becomes a section name and, on extraction, part of nothing
    // else; it must still be a plain name like every attachment name.
    if (!IsPlainAttachmentName(*name)) {
        ui_.ShowError("Invalid folder name: " + *name);
        return;
    }
    AddAttachmentFolder(scriptFile_, *name);
    AttachmentsLoad();
    // Selects the new folder by its exact bytes; the selection change refills the file list.
    for (int i = 0; i < trAttachments_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = trAttachments_->topLevelItem(i);
        if (node->data(0, Qt::UserRole).toByteArray().toStdString() == *name)
            trAttachments_->setCurrentItem(node);
    }
}

void TPluginEdit::RemoveFiles() {
    const std::string folder = SelectedFolder();
    const std::vector<std::string> files = SelectedFiles();
    // A non-empty selection implies a current folder, since the list is only filled for one.
    if (scriptFile_.empty() || files.empty() || !ui_.AskYesNo("Delete files?"))
        return;
    ShowProgressPanel(Text("!#1509", "Removing, please wait.."));
    for (const std::string& file : files)
        DeleteAttachedFile(scriptFile_, folder, file);
    HideProgressPanel();
    // The deletions rewrote the script file, so the source text is reloaded before the list is
    // refilled.
    LoadSourceText();
    FillAttachmentList();
}

void TPluginEdit::RemoveFolder() {
    const std::string folder = SelectedFolder();
    if (scriptFile_.empty() || folder.empty() || !ui_.AskYesNo("Delete folder?"))
        return;
    ShowProgressPanel(Text("!#1509", "Removing, please wait.."));
    DeleteAttachmentFolder(scriptFile_, folder);
    HideProgressPanel();
    LoadSourceText();
    // Rebuilding the tree makes the first remaining folder current.
    AttachmentsLoad();
}

void TPluginEdit::ExtractWarnClicked(bool on) {
    // When ChangeExtractWarn returns false, the in-memory option is still set, so later extracts
    // in this session follow the box.
    if (!settings_.ChangeExtractWarn(state_.options, on))
        state_.options.ExtractWarn = on;
}

}  // namespace qs
