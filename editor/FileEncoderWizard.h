// The file encoder: a two-step window of the script editor in which the user
// picks files (Add.. or drag and drop) and a codec, then watches them being
// attached one by one to the script's attachment folder.
#pragma once

#include "editor/FileEncoderJob.h"

#include <QDialog>

#include <string>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace qs {

class UiHost;

class FileEncoderWizard : public QDialog {
    Q_OBJECT

public:
    /// `folder` is the attachment folder selected in the editor, empty when the
    /// script has none yet; codec plug-ins are looked for in `programDir`,
    /// which is also where Add.. starts until a project says otherwise.
    FileEncoderWizard(std::string scriptFile, std::string folder, std::string programDir, UiHost& ui,
                      QWidget* parent = nullptr);
    ~FileEncoderWizard() override;

    /// Points the wizard at another script or folder; ignored during a run.
    void SetScript(std::string scriptFile, std::string folder);
    /// The project file of the script (empty when it has none). Add.. starts in
    /// its [Main] AttachDir and keeps the folder last picked from there.
    void SetProjectFile(std::string projectFile);

    /// Lists one file, or the files of a folder; see EncoderFileList::Add.
    void addFile(const QString& path);

    const EncoderFileList& Files() const { return files_; }
    const std::string& AttachDir() const { return attachDir_; }
    const std::string& CodecName() const { return codecName_; }
    bool IsRunning() const { return running_; }

signals:
    /// The end of every run, and Ok after it: the editor refills its folder
    /// tree, selects `folder` (the one the files went into), and reloads its
    /// file list and source, so no stale source is ever saved over the new
    /// sections, however the window is closed.
    void attachmentsChanged(const QString& folder);

public slots:
    void Select_AddFiles();
    void EncodeFiles_RemoveFile();
    void EncodeFiles_ClearList();
    void EncodeFiles_Start();
    void Program_Cancel();
    void Program_Close();

protected:
    void hideEvent(QHideEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildStepOne(QWidget* page);
    void BuildStepTwo(QWidget* page);
    void FillCodecs();
    void AddFiles(const QStringList& paths);
    void AddEntryItems(std::size_t firstNew);
    void ShowCountAfterAdd();
    void RememberAttachDir(const QString& firstFile);
    /// Back to step 1 with an empty list; put off until a running run stops.
    void ResetOrDefer();
    void Reset();
    /// While a run rewrites the script, the windows below this one take no
    /// input (the editor could save its stale source over the new sections).
    void BlockOwner(bool block);
    void AddLogLine(const std::string& line);
    void AppendToLastLogLine(const std::string& text);

    UiHost& ui_;
    std::string scriptFile_;
    std::string folder_;
    std::string programDir_;
    std::string projectFile_;
    std::string attachDir_;
    std::string codecName_;
    EncoderFileList files_;
    bool running_ = false;
    bool stopRequested_ = false;
    bool resetPending_ = false;
    bool changingModality_ = false;

    QStackedWidget* steps_ = nullptr;
    QComboBox* cbEncode_ = nullptr;
    QTreeWidget* tvAttach_ = nullptr;
    QLabel* lblCount_ = nullptr;
    QLabel* pnlWait_ = nullptr;
    QLabel* lblCurrentFile_ = nullptr;
    QLabel* lblGlobalProgress_ = nullptr;
    QProgressBar* pbProgress_ = nullptr;
    QPlainTextEdit* memoLog_ = nullptr;
    QPushButton* btnOk_ = nullptr;
};

}  // namespace qs
