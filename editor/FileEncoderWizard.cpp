/*
 * A two-page dialog around FileEncoderJob. The first page collects files into an EncoderFileList
 * and shows one tree row per entry; the second page shows a run's log and progress. Tree rows stay
 * in the same order as the list's entries, and that is how Remove maps a selected row to an entry.
 * A run happens inside EncodeFiles_Start. Its processEvents lets Cancel clicks and hides arrive
 * mid-run, and these only set flags that the run and its end honour. A hide that is neither a
 * minimise nor a modality change resets the dialog, or defers the reset while a run goes on.
 */
#include "editor/FileEncoderWizard.h"

#include "engine/ProgramUtilities.h"
#include "engine/UiHost.h"
#include "services/ScriptIniFile.h"
#include "widgets/ProgressBars.h"
#include "widgets/QtText.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace qs {

namespace {

// Paths go to EncoderFileList in the local file-name encoding and come back to QString the same
// way for display.
std::string HostPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString FromHostPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

QLabel* Label(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // With auto-default off, Enter in the dialog does not press whichever button has focus.
    button->setAutoDefault(false);
    return button;
}

QLabel* Header(const QString& title, const QString& subtitle, const char* name, QWidget* parent) {
    // Both texts are escaped before going into the rich-text label, so a "<" in them is shown
    // rather than read as markup.
    auto* header = Label("<b>" + title.toHtmlEscaped() + "</b><br>" + subtitle.toHtmlEscaped(), name, parent);
    header->setTextFormat(Qt::RichText);
    return header;
}

}  // namespace

FileEncoderWizard::FileEncoderWizard(std::string scriptFile, std::string folder, std::string programDir, UiHost& ui,
                                     QWidget* parent)
    : QDialog(parent), ui_(ui), scriptFile_(std::move(scriptFile)), folder_(std::move(folder)),
      programDir_(std::move(programDir)), attachDir_(programDir_) {
    setObjectName("InternalBrowser");
    setWindowTitle("File encoder");
    // The dialog is non-modal while idle; BlockOwner makes it window-modal only for the length of
    // a run.
    setModal(false);

    steps_ = new QStackedWidget(this);
    steps_->setObjectName("pcSteps");
    auto* stepOne = new QWidget(steps_);
    stepOne->setObjectName("tshStep1");
    auto* stepTwo = new QWidget(steps_);
    stepTwo->setObjectName("tshStep2");
    BuildStepOne(stepOne);
    BuildStepTwo(stepTwo);
    steps_->addWidget(stepOne);
    steps_->addWidget(stepTwo);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(steps_);
    // FillCodecs and Reset need the widgets that both steps build, so they come last; Reset opens
    // the dialog on the first page with an empty list.
    FillCodecs();
    Reset();
}

FileEncoderWizard::~FileEncoderWizard() = default;

void FileEncoderWizard::BuildStepOne(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Header("Step 1 of 2 - Select files",
                             "Choose the files or directories to include inside the script file", "lblStep1", page));
    layout->addWidget(Label("Press the add button to choose wich files and directories should be included inside the "
                            "script file. You can also add files by Drag n Drop them from explorer.",
                            "lblExplanation", page));

    auto* codecRow = new QHBoxLayout;
    codecRow->addWidget(Label("Encoding Method", "lblEncodingMethod", page));
    cbEncode_ = new QComboBox(page);
    cbEncode_->setObjectName("cbEncode");
    codecRow->addWidget(cbEncode_, 1);
    layout->addLayout(codecRow);

    auto* group = new QGroupBox("Files to encode", page);
    group->setObjectName("grpFiles");
    auto* groupLayout = new QVBoxLayout(group);
    lblCount_ = Label(QString(), "lblCount", group);
    groupLayout->addWidget(lblCount_);
    tvAttach_ = new QTreeWidget(group);
    tvAttach_->setObjectName("tvAttach");
    tvAttach_->setHeaderHidden(true);
    tvAttach_->setRootIsDecorated(false);
    tvAttach_->setColumnCount(1);
    tvAttach_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Files dropped from the desktop land on the viewport; the filter takes them.
    tvAttach_->setAcceptDrops(true);
    tvAttach_->viewport()->setAcceptDrops(true);
    tvAttach_->viewport()->installEventFilter(this);
    groupLayout->addWidget(tvAttach_, 1);
    pnlWait_ = Label("Adding files, please wait...", "pnlWait", group);
    pnlWait_->hide();
    groupLayout->addWidget(pnlWait_);
    layout->addWidget(group, 1);

    auto* buttons = new QHBoxLayout;
    QPushButton* add = Button("Add..", "btnAdd", page);
    QPushButton* remove = Button("Remove", "btnRemove", page);
    QPushButton* clear = Button("Clear list", "btnClearList", page);
    QPushButton* start = Button("Start", "btnStart", page);
    QPushButton* cancel = Button("Cancel", "btnCancel", page);
    for (QPushButton* button : {add, remove, clear})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(start);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, &FileEncoderWizard::Select_AddFiles);
    connect(remove, &QPushButton::clicked, this, &FileEncoderWizard::EncodeFiles_RemoveFile);
    connect(clear, &QPushButton::clicked, this, &FileEncoderWizard::EncodeFiles_ClearList);
    connect(start, &QPushButton::clicked, this, &FileEncoderWizard::EncodeFiles_Start);
    connect(cancel, &QPushButton::clicked, this, &FileEncoderWizard::Program_Cancel);
    // Each change of the combo's text replaces the codec name that a later run uses.
    connect(cbEncode_, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { codecName_ = FromQString(text); });
}

void FileEncoderWizard::BuildStepTwo(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Header("Step 2 of 2 - Encoding files",
                             "The files and directories selected in the previous step are being encoded inside the "
                             "script file. Please wait until the process finishes..",
                             "lblStep2", page));
    lblCurrentFile_ = Label(QString(), "lblCurrentFile", page);
    layout->addWidget(lblCurrentFile_);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(Label("Global Progress", "lblGlobalProgressCaption", page));
    lblGlobalProgress_ = Label(QString(), "lblGlobalProgress", page);
    progressRow->addWidget(lblGlobalProgress_);
    progressRow->addStretch(1);
    layout->addLayout(progressRow);
    pbProgress_ = new QProgressBar(page);
    pbProgress_->setObjectName("pbGlobalProgress");
    layout->addWidget(pbProgress_);
    memoLog_ = new QPlainTextEdit(page);
    memoLog_->setObjectName("memoLog");
    memoLog_->setReadOnly(true);
    layout->addWidget(memoLog_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk_ = Button("Ok", "btnOk", page);
    buttons->addWidget(btnOk_);
    layout->addLayout(buttons);
    connect(btnOk_, &QPushButton::clicked, this, &FileEncoderWizard::Program_Close);
}

void FileEncoderWizard::FillCodecs() {
    const CodecList codecs = FillCodecList(programDir_);
    // The blocker keeps currentTextChanged from firing while the combo fills; codecName_ is taken
    // from the list's own current name instead.
    QSignalBlocker blocker(cbEncode_);
    for (const std::string& codec : codecs.entries)
        cbEncode_->addItem(ToQString(codec));
    cbEncode_->setCurrentIndex(codecs.selected);
    codecName_ = codecs.currentCodecName;
}

void FileEncoderWizard::SetScript(std::string scriptFile, std::string folder) {
    // Calls during a run are ignored, so the folder the run stores at its end belongs to the
    // script it ran on.
    if (running_)
        return;
    scriptFile_ = std::move(scriptFile);
    folder_ = std::move(folder);
}

void FileEncoderWizard::SetProjectFile(std::string projectFile) {
    projectFile_ = std::move(projectFile);
    // Without a project the program folder is used. With a project, the "AttachDir" value of its
    // "Main" section is used, defaulting to the program folder.
    attachDir_ = projectFile_.empty() ? programDir_ : IniRead(projectFile_, "Main", "AttachDir", programDir_);
}

void FileEncoderWizard::addFile(const QString& path) {
    // Only entries added by this call get tree rows, so a duplicate or missing path adds no row
    // and rows stay index-aligned with the list's entries.
    const std::size_t before = files_.Count();
    files_.Add(HostPath(path));
    AddEntryItems(before);
}

void FileEncoderWizard::AddEntryItems(std::size_t firstNew) {
    QFileIconProvider icons;
    const std::vector<EncoderEntry>& entries = files_.Entries();
    for (std::size_t i = firstNew; i < entries.size(); ++i) {
        auto* item = new QTreeWidgetItem(tvAttach_, {FromHostPath(entries[i].name)});
        item->setIcon(0, icons.icon(QFileInfo(FromHostPath(entries[i].path))));
        item->setToolTip(0, FromHostPath(entries[i].path));
        // The current item moves to each new row, so the last one added ends up selected.
        tvAttach_->setCurrentItem(item);
    }
}

// Every path goes through the list's own checks, and the count line is redrawn once, after all of
// them.
void FileEncoderWizard::AddFiles(const QStringList& paths) {
    pnlWait_->setText("Adding files, please wait...");
    pnlWait_->show();
    for (const QString& path : paths)
        addFile(path);
    pnlWait_->hide();
    ShowCountAfterAdd();
}

void FileEncoderWizard::ShowCountAfterAdd() {
    lblCount_->setText(ToQString(CountTextAfterAdd(files_.Count(), files_.TotalSize())));
}

void FileEncoderWizard::Select_AddFiles() {
    QFileDialog dialog(this, "Select files or folders to encode", FromHostPath(attachDir_), "*");
    dialog.setObjectName("dlgAddFiles");
    // ExistingFiles allows several files to be picked at once but no folders; a folder reaches the
    // list through a drop.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Qt's own dialog behaves the same on every desktop and under the tests.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return;
    // The folder of the first chosen file becomes the start folder of the next dialog.
    RememberAttachDir(chosen.first());
    AddFiles(chosen);
}

void FileEncoderWizard::RememberAttachDir(const QString& firstFile) {
    const std::string folder = HostPath(QFileInfo(firstFile).absolutePath());
    // Nothing is stored or written when the folder has not changed.
    if (folder == attachDir_)
        return;
    attachDir_ = folder;
    // Without a project there is no file to keep it in; it lasts for this session.
    if (projectFile_.empty())
        return;
    try {
        IniWriteString(projectFile_, "Main", "AttachDir", attachDir_);
    } catch (const std::exception& error) {
        ui_.ShowError(error.what());
    }
}

void FileEncoderWizard::EncodeFiles_RemoveFile() {
    QTreeWidgetItem* selected = tvAttach_->selectedItems().isEmpty() ? nullptr : tvAttach_->selectedItems().first();
    if (selected) {
        // A row's index is its entry's index because rows and entries are added and removed
        // together. The row is deleted only when the list actually removed the entry.
        const int index = tvAttach_->indexOfTopLevelItem(selected);
        if (files_.Remove(static_cast<std::size_t>(index)))
            delete selected;
        lblCount_->setText(ToQString(CountTextAfterRemove(files_.Count())));
        return;
    }
    lblCount_->setText(ToQString(CountTextAfterRemove(0)));
}

void FileEncoderWizard::EncodeFiles_ClearList() {
    pnlWait_->setText("Cleaning file list, please wait...");
    pnlWait_->show();
    // The tree and the list are cleared together, so they stay aligned; the count line is emptied
    // rather than set to zero.
    tvAttach_->clear();
    files_.Clear();
    lblCount_->clear();
    pnlWait_->hide();
}

void FileEncoderWizard::EncodeFiles_Start() {
    if (running_)
        return;
    if (files_.Count() == 0) {
        ui_.ShowInfo("No files selected, please add files to the list");
        return;
    }
    // The run works on a copy: a hide in the middle of it empties the list.
    const std::vector<EncoderEntry> snapshot = files_.Entries();
    running_ = true;
    stopRequested_ = false;
    btnOk_->setEnabled(false);
    steps_->setCurrentIndex(1);
    // The count comes from the copy, so the progress bar's maximum stays fixed during the run.
    const auto files = static_cast<long long>(snapshot.size());
    ShowProgress(*pbProgress_, 0, files);

    EncoderObserver observer;
    observer.addLine = [this](const std::string& line) { AddLogLine(line); };
    observer.appendToLastLine = [this](const std::string& text) { AppendToLastLogLine(text); };
    observer.fileStarting = [this](std::size_t index, std::size_t count, const std::string& name) {
        lblCurrentFile_->setText(FromHostPath(name));
        lblGlobalProgress_->setText(QString("File %1/%2").arg(index).arg(count));
        // Processing events here repaints the labels and lets a Cancel click or a hide reach
        // ResetOrDefer mid-run; that sets the stop and reset flags read below.
        QApplication::processEvents();
    };
    observer.fileDone = [this, files](std::size_t index) {
        ShowProgress(*pbProgress_, static_cast<long long>(index), files);
    };
    // Run asks this after each file, so a stop takes effect once the current file is done.
    observer.stopRequested = [this] { return stopRequested_; };

    // The owner window is blocked only for the run; the hide and show that BlockOwner performs are
    // not taken as a Cancel.
    BlockOwner(true);
    FileEncoderJob job(ui_, programDir_, codecName_, scriptFile_, folder_);
    const EncoderRunResult result = job.Run(snapshot, observer);
    // The run's folder replaces the chosen one, so after a run on a script without a folder, the
    // next run also uses "Folder".
    folder_ = result.folder;
    running_ = false;
    BlockOwner(false);
    // Listeners learn of the attachments after every run, stopped or not, and before a deferred
    // reset clears the dialog.
    emit attachmentsChanged(ToQString(folder_));
    // A Cancel or hide during the run asked for a reset. It happens now, and the Ok button stays
    // disabled because Reset disables it.
    if (resetPending_) {
        resetPending_ = false;
        Reset();
        return;
    }
    // Ok becomes available only after a run that no reset interrupted; until then the second page
    // stays without a way out but Cancel.
    btnOk_->setEnabled(true);
}

void FileEncoderWizard::Program_Cancel() {
    // A visible dialog resets through the hideEvent that hide() causes; a hidden one gets no such
    // event, so it resets directly.
    if (isVisible())
        hide();  // the hide resets
    else
        ResetOrDefer();
}

void FileEncoderWizard::Program_Close() {
    if (running_)
        return;
    // Ignored during a run. Otherwise the dialog resets and then listeners receive the folder the
    // last run used.
    const QString folder = ToQString(folder_);
    Program_Cancel();
    emit attachmentsChanged(folder);
}

// Escape and the window's close button go through Cancel, so they take the same hide-and-reset
// path.
void FileEncoderWizard::reject() { Program_Cancel(); }

void FileEncoderWizard::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A minimised window is hidden by the system and keeps its state.
    if (!event->spontaneous() && !changingModality_)
        ResetOrDefer();
}

// Qt takes a new modality only when a window is shown, so a visible window
// is shown anew; that hide is no Cancel.
void FileEncoderWizard::BlockOwner(bool block) {
    const Qt::WindowModality modality = block ? Qt::WindowModal : Qt::NonModal;
    if (windowModality() == modality)
        return;
    const bool shown = isVisible();
    // The flag is set before the hide and cleared after the show, so hideEvent ignores both.
    changingModality_ = true;
    if (shown)
        hide();
    setWindowModality(modality);
    if (shown)
        show();
    changingModality_ = false;
}

void FileEncoderWizard::ResetOrDefer() {
    if (running_) {
        // During a run the reset waits: the run stops after the current file, and
        // EncodeFiles_Start resets once Run returns.
        stopRequested_ = true;
        resetPending_ = true;
        return;
    }
    Reset();
}

void FileEncoderWizard::Reset() {
    lblCurrentFile_->clear();
    memoLog_->clear();
    // A range of 0 to 1 at value 0 shows an empty bar, rather than the busy indicator that a 0 to
    // 0 range gives.
    pbProgress_->setRange(0, 1);
    pbProgress_->setValue(0);
    lblGlobalProgress_->setText("File 0/0");
    btnOk_->setEnabled(false);
    steps_->setCurrentIndex(0);
    lblCount_->clear();
    tvAttach_->clear();
    // The tree and the list are cleared together so they stay aligned; script, folder, codec and
    // attach folder are kept.
    files_.Clear();
}

bool FileEncoderWizard::eventFilter(QObject* watched, QEvent* event) {
    // Only the tree's viewport is filtered; any other watched object gets the default handling.
    if (watched != tvAttach_->viewport())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        // A drag is accepted only when it carries URLs; other drags go on to the viewport as
        // usual.
        if (!drag->mimeData()->hasUrls())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QStringList paths;
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
        if (paths.isEmpty())
            return false;
        AddFiles(paths);
        drop->acceptProposedAction();
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void FileEncoderWizard::AddLogLine(const std::string& line) { memoLog_->appendPlainText(ToQString(line)); }

void FileEncoderWizard::AppendToLastLogLine(const std::string& text) {
    // appendPlainText starts every line as a new block, so inserting at the document's end extends
    // the last line, e.g. "Encoding a.bin - Completed".
    QTextCursor cursor(memoLog_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(ToQString(text));
}

}  // namespace qs
