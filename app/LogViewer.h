// The build log as a window shows it: the engine's log list row by row with
// an icon and a colour for each kind of line, the group tree that sorts the
// rows by kind, and the hidden variables list that the HTML page appends.
// The main window places it on its log page; the unattended build window
// shows it as a window of its own. Both hand its log list to the engine.
#pragma once

#include "engine/ScriptLogger.h"
#include "platform/DateTime.h"

#include <QAbstractListModel>
#include <QColor>
#include <QIcon>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace qs {

struct ProgramState;
class TLangMan;
class TSettingsFile;
class UiHost;

/// How a line of a kind looks in the list.
struct LogKindLook {
    QIcon icon;
    QColor colour;  ///< invalid: the view's own text colour
    bool bold = false;
    bool italic = false;
};
LogKindLook LookOfLogKind(int kind);

/// The engine's log list as rows of a Qt view; it follows the list while a
/// build adds lines. The list must outlive the model.
class LogListModel : public QAbstractListModel, private LogListObserver {
    Q_OBJECT
public:
    /// The kind of the row's line.
    static constexpr int KindRole = Qt::UserRole + 1;
    /// How long new lines of a build wait to come into view together.
    static constexpr int kBatchDelayMs = 50;

    explicit LogListModel(const TLogList& log, QObject* parent = nullptr);
    ~LogListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    /// While a build runs, its lines come into view in batches, at most one
    /// every kBatchDelayMs: a view lays out all its rows again for every
    /// batch, and a build lets window events run after every line. Ending
    /// the batches shows the lines still waiting at once.
    void SetBatching(bool batching);
    /// Brings the lines that wait for their batch into view now.
    void ShowWaitingLines();

private:
    void LineAboutToBeAdded(std::size_t index) override;
    void LineAdded(std::size_t index) override;
    void AboutToClear() override;
    void Cleared() override;

    const TLogList& log_;
    std::size_t shown_ = 0;  ///< the rows the views know of
    bool batching_ = false;
    QTimer batchTimer_;
};

class LogViewer : public QWidget {
    Q_OBJECT
public:
    /// The texts of the window's own dialogs.
    static constexpr const char* kCopiedText = "The log entry has been copied into the clipboard";

    LogViewer(TLogList& log, ProgramState& state, const TLangMan& lang, const TSettingsFile& settings, UiHost& ui,
              QWidget* parent = nullptr);

    /// Whether the log holds an error line.
    bool HasErrors() const;
    /// The rows of the variables table (ready-made HTML rows, as the build gives them).
    void SetVariables(std::vector<std::string> rows);
    /// While a build runs, its lines come into the list in batches.
    void SetBuildRunning(bool running) { model_.SetBatching(running); }
    /// A build running for as long as it lives, however the build ends.
    class BuildRun {
    public:
        explicit BuildRun(LogViewer& viewer) : viewer_(viewer) { viewer_.SetBuildRunning(true); }
        ~BuildRun() { viewer_.SetBuildRunning(false); }
        BuildRun(const BuildRun&) = delete;
        BuildRun& operator=(const BuildRun&) = delete;

    private:
        LogViewer& viewer_;
    };
    const std::vector<std::string>& Variables() const { return variables_; }

    /// Rebuilds the group tree from the log and shows it when it has groups.
    void RefreshTree();
    /// Saves the log as a page in the program folder and shows it; the file
    /// written, or empty when the log was empty or the file could not be written.
    std::string SaveLog();
    /// Opens the last saved page when it still exists.
    void OpenLastLog();
    /// Copies the selected row of the log list; `confirm` tells the user.
    void CopySelectedLine(bool confirm);

    /// Whether the window has been shown at least once.
    bool WasShown() const { return wasShown_; }
    /// Placed in the main window: after saving, the page is opened when the
    /// main window's "View log.html in browser after saving results" is on,
    /// else its folder. Alone, the page is always opened.
    void SetHostedByMainWindow(bool hosted) { hostedByMainWindow_ = hosted; }

    /// Opens a file or folder with the desktop's program; tests replace it.
    std::function<void(const std::string& path)> OpenDocument;
    /// The time the saved page's name and title take; tests replace it.
    std::function<DateTime()> Clock = Now;

signals:
    void shown();
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ShowTreeItemInLog(QTreeWidgetItem* item);
    QString SelectedText(QObject* list) const;
    void CopyFrom(QObject* list, bool confirm);

    TLogList& log_;
    ProgramState& state_;
    const TLangMan& lang_;
    const TSettingsFile& settings_;
    UiHost& ui_;
    LogListModel model_;
    std::vector<std::string> variables_;
    bool wasShown_ = false;
    bool hostedByMainWindow_ = false;

    QWidget* panel7_ = nullptr;
    QProgressBar* progressBar5_ = nullptr;
    QTreeWidget* tvLog_ = nullptr;
    QTreeView* lvLog_ = nullptr;
    QListWidget* lvVariables_ = nullptr;
    QPushButton* btnLogLast_ = nullptr;
    QPushButton* btnLogSave_ = nullptr;
    QPushButton* btnLogRefresh_ = nullptr;
};

}  // namespace qs
