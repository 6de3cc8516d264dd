/*
 * Shows a TLogList in a window. LogListModel watches the log as an observer and exposes the lines
 * it has announced to Qt: one at a time as they arrive, or, while batching or behind a backlog,
 * all together after a single-shot timer. LogViewer lays out a header, a group tree built from
 * BuildLogTree, a list view on the model and a variables list. Clicking a row in the tree selects
 * its line in the list. The viewer also saves the log as HTML and opens it, reopens the last saved
 * log, and copies a selected line on double-click or Ctrl+C.
 */
#include "app/LogViewer.h"

#include "app/DesktopOpener.h"
#include "engine/BuildDriver.h"
#include "engine/HtmlBuildLog.h"
#include "engine/LanguageManager.h"
#include "engine/ProgramState.h"
#include "engine/SettingsFile.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/QSException.h"
#include "widgets/QtText.h"
#include "widgets/StandardIcons.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qs {

namespace {

// Tree items that stand for a log row carry the row; group items carry nothing.
constexpr int kLogRowRole = Qt::UserRole + 1;

constexpr int kQuestionKind = 4;

}  // namespace

// Any kind not listed returns a default look. data() turns it into no icon, no colour and no font,
// so the view uses its own defaults.
LogKindLook LookOfLogKind(int kind) {
    switch (kind) {
    case LogKind::Success:
        return {StandardIcon(QStyle::SP_DialogApplyButton), QColor(0, 110, 0)};
    case LogKind::Done:
        return {StandardIcon(QStyle::SP_DialogOkButton), QColor(0, 70, 160), true};
    case kQuestionKind:
        return {StandardIcon(QStyle::SP_MessageBoxQuestion), QColor(120, 60, 0)};
    case LogKind::Warning:
        return {StandardIcon(QStyle::SP_MessageBoxWarning), QColor(200, 100, 0)};
    case LogKind::ScriptHeader:
        return {StandardIcon(QStyle::SP_FileIcon), QColor(0, 0, 128), true};
    case LogKind::Comment:
        return {StandardIcon(QStyle::SP_MessageBoxInformation), QColor(96, 96, 96)};
    case LogKind::Ignored:
        return {StandardIcon(QStyle::SP_DialogDiscardButton), QColor(128, 128, 128), false, true};
    case LogKind::Section:
        return {StandardIcon(QStyle::SP_ArrowRight), QColor(0, 110, 110)};
    case LogKind::CallDone:
        return {StandardIcon(QStyle::SP_ArrowBack), QColor(0, 110, 110)};
    case LogKind::Time:
        return {StandardIcon(QStyle::SP_BrowserReload), QColor(100, 0, 120)};
    case LogKind::Error:
        return {StandardIcon(QStyle::SP_MessageBoxCritical), QColor(200, 0, 0), true};
    case LogKind::Parameters:
        return {StandardIcon(QStyle::SP_FileDialogDetailedView), QColor(80, 80, 80)};
    case LogKind::Skipped:
        return {StandardIcon(QStyle::SP_MediaSkipForward), QColor(128, 128, 128), false, true};
    default:
        return {};
    }
}

// --- LogListModel ------------------------------------------------------------

LogListModel::LogListModel(const TLogList& log, QObject* parent)
    : QAbstractListModel(parent), log_(log), shown_(log.Count()) {
    // One shot per backlog: LineAdded starts the timer only when it is not already running, so
    // many lines cost one flush.
    batchTimer_.setSingleShot(true);
    batchTimer_.setInterval(kBatchDelayMs);
    connect(&batchTimer_, &QTimer::timeout, this, &LogListModel::ShowWaitingLines);
    // The model holds the log as const but has to register with it, hence the cast. The destructor
    // removes the model again before it is destroyed.
    const_cast<TLogList&>(log_).AddObserver(this);
}

LogListModel::~LogListModel() { const_cast<TLogList&>(log_).RemoveObserver(this); }

// Counts shown_, not the log's size, so lines that have been logged but not yet announced stay
// invisible to the view. A flat list has no children.
int LogListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_);
}

// Rows at or beyond shown_ return nothing, just like invalid indexes.
QVariant LogListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= shown_)
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const int kind = log_.Kind(row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return ToQString(log_.Text(row));
    case Qt::DecorationRole:
        return LookOfLogKind(kind).icon;
    case Qt::ForegroundRole: {
        const QColor colour = LookOfLogKind(kind).colour;
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::FontRole: {
        const LogKindLook look = LookOfLogKind(kind);
        if (!look.bold && !look.italic)
            return {};
        QFont font;
        font.setBold(look.bold);
        font.setItalic(look.italic);
        return font;
    }
    case KindRole:
        return kind;
    default:
        return {};
    }
}

// Turning batching off flushes at once, so no waiting line depends on the timer firing.
void LogListModel::SetBatching(bool batching) {
    batching_ = batching;
    if (!batching) {
        batchTimer_.stop();
        ShowWaitingLines();
    }
}

void LogListModel::LineAboutToBeAdded(std::size_t index) {
    // Opens a one-row insert only when the new line comes right after the last shown one.
    // LineAdded checks the same condition to close it, and shown_ does not change between the two
    // calls.
    if (!batching_ && index == shown_)
        beginInsertRows(QModelIndex(), static_cast<int>(index), static_cast<int>(index));
}

void LogListModel::LineAdded(std::size_t index) {
    if (!batching_ && index == shown_) {
        shown_ = index + 1;
        endInsertRows();
    } else if (!batchTimer_.isActive()) {
        batchTimer_.start();
    }
}

void LogListModel::ShowWaitingLines() {
    const std::size_t count = log_.Count();
    // Nothing is waiting, so no empty insert is announced.
    if (count <= shown_)
        return;
    beginInsertRows(QModelIndex(), static_cast<int>(shown_), static_cast<int>(count - 1));
    shown_ = count;
    endInsertRows();
}

void LogListModel::AboutToClear() {
    // A pending flush is cancelled because the reset replaces all rows anyway.
    batchTimer_.stop();
    beginResetModel();
}

void LogListModel::Cleared() {
    // Lines already in the log after clearing become visible at once.
    shown_ = log_.Count();
    endResetModel();
}

// --- LogViewer ---------------------------------------------------------------

LogViewer::LogViewer(TLogList& log, ProgramState& state, const TLangMan& lang, const TSettingsFile& settings,
                     UiHost& ui, QWidget* parent)
    : QWidget(parent), OpenDocument(OpenWithDesktop), log_(log), state_(state), lang_(lang), settings_(settings),
      ui_(ui), model_(log) {
    setObjectName("log_box");
    setWindowTitle("Log");
    // OpenDocument starts as OpenWithDesktop and is what SaveLog and OpenLastLog call to open a
    // file or folder.
    BuildControls();
}

void LogViewer::BuildControls() {
    panel7_ = new QWidget(this);
    panel7_->setObjectName("Panel7");
    panel7_->setAutoFillBackground(true);
    // Gives the header panel a white background with black text.
    QPalette white = panel7_->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    panel7_->setPalette(white);
    auto* picture = new QLabel(panel7_);
    picture->setPixmap(StandardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
    auto* caption = new QLabel("Log window", panel7_);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    auto* explanation = new QLabel(
        "Every step of the last build. Pick a group on the left to jump to its lines; double-click a line "
        "or press Ctrl+C to copy it.",
        panel7_);
    explanation->setWordWrap(true);
    progressBar5_ = new QProgressBar(panel7_);
    progressBar5_->setObjectName("ProgressBar5");
    progressBar5_->hide();
    auto* texts = new QVBoxLayout;
    texts->addWidget(caption);
    texts->addWidget(explanation);
    texts->addWidget(progressBar5_);
    auto* header = new QHBoxLayout(panel7_);
    header->addLayout(texts, 1);
    header->addWidget(picture);

    tvLog_ = new QTreeWidget(this);
    tvLog_->setObjectName("tvLog");
    tvLog_->setHeaderHidden(true);
    tvLog_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvLog_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Hidden until showEvent or RefreshTree finds groups to show.
    tvLog_->hide();

    lvLog_ = new QTreeView(this);
    lvLog_->setObjectName("lvLog");
    lvLog_->setModel(&model_);
    lvLog_->setHeaderHidden(true);
    lvLog_->setRootIsDecorated(false);
    lvLog_->setUniformRowHeights(true);
    lvLog_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvLog_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvLog_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With a fixed width and no stretch, long lines keep their width and scroll sideways instead
    // of being cut to the view.
    lvLog_->setColumnWidth(0, 600);
    lvLog_->header()->setStretchLastSection(false);
    // Both lists are filtered so that eventFilter can take Ctrl+C before the views handle it.
    lvLog_->installEventFilter(this);

    lvVariables_ = new QListWidget(this);
    lvVariables_->setObjectName("lvVariables");
    lvVariables_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvVariables_->installEventFilter(this);
    lvVariables_->hide();

    auto* lists = new QSplitter(Qt::Vertical, this);
    lists->addWidget(lvLog_);
    lists->addWidget(lvVariables_);
    auto* parts = new QSplitter(Qt::Horizontal, this);
    parts->addWidget(tvLog_);
    parts->addWidget(lists);
    parts->setStretchFactor(1, 3);

    btnLogLast_ = new QPushButton("View last log", this);
    btnLogLast_->setObjectName("btnLogLast");
    btnLogSave_ = new QPushButton("Save as log.html", this);
    btnLogSave_->setObjectName("btnLogSave");
    btnLogRefresh_ = new QPushButton("Refresh", this);
    btnLogRefresh_->setObjectName("btnLogRefresh");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnLogLast_);
    buttons->addStretch(1);
    buttons->addWidget(btnLogRefresh_);
    buttons->addWidget(btnLogSave_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel7_);
    layout->addWidget(parts, 1);
    layout->addLayout(buttons);

    connect(btnLogRefresh_, &QPushButton::clicked, this, &LogViewer::RefreshTree);
    connect(btnLogSave_, &QPushButton::clicked, this, [this] { SaveLog(); });
    connect(btnLogLast_, &QPushButton::clicked, this, &LogViewer::OpenLastLog);
    connect(tvLog_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { ShowTreeItemInLog(item); });
    connect(lvLog_, &QTreeView::doubleClicked, this, [this] { CopyFrom(lvLog_, true); });
    connect(lvVariables_, &QListWidget::itemDoubleClicked, this, [this] { CopyFrom(lvVariables_, true); });
    // A build's new lines come into view as they are logged.
    connect(&model_, &QAbstractItemModel::rowsInserted, lvLog_, &QTreeView::scrollToBottom);
}

bool LogViewer::HasErrors() const { return LogHasErrors(log_); }

// The rows are kept for SaveLog and also shown in the variables list.
void LogViewer::SetVariables(std::vector<std::string> rows) {
    variables_ = std::move(rows);
    lvVariables_->clear();
    for (const std::string& row : variables_)
        lvVariables_->addItem(ToQString(row));
}

// Rebuilds the tree from scratch. Groups carry no row and are expanded as BuildLogTree says, while
// each row item stores its log line under kLogRowRole. The tree is shown when groups exist but is
// not hidden here when none do.
void LogViewer::RefreshTree() {
    tvLog_->clear();
    for (const LogTreeNode& group : BuildLogTree(log_)) {
        auto* groupItem = new QTreeWidgetItem(tvLog_, {ToQString(group.caption)});
        groupItem->setIcon(0, LookOfLogKind(group.imageIndex).icon);
        groupItem->setToolTip(0, ToQString(group.description));
        for (const LogTreeNode& row : group.children) {
            auto* rowItem = new QTreeWidgetItem(groupItem, {ToQString(row.caption)});
            rowItem->setIcon(0, LookOfLogKind(row.imageIndex).icon);
            rowItem->setData(0, kLogRowRole, QVariant::fromValue<qulonglong>(row.logRow));
        }
        groupItem->setExpanded(group.expanded);
    }
    if (tvLog_->topLevelItemCount() > 0)
        tvLog_->show();
    lvLog_->resizeColumnToContents(0);
}

void LogViewer::ShowTreeItemInLog(QTreeWidgetItem* item) {
    if (!item)
        return;
    const QVariant row = item->data(0, kLogRowRole);
    // Group items carry no row, and a row beyond the log's size is ignored.
    if (!row.isValid() || row.toULongLong() >= log_.Count())
        return;
    // Flushes waiting lines first so the target row exists in the model. For example, with shown_
    // at 10 and 15 lines logged, a click on row 12 would otherwise get an invalid index.
    model_.ShowWaitingLines();
    const QModelIndex index = model_.index(static_cast<int>(row.toULongLong()));
    lvLog_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lvLog_->scrollTo(index);
    lvLog_->setFocus();
}

std::string LogViewer::SaveLog() {
    // The time is read once and used both for the file name and as the clock for WriteHtmlLog, so
    // the name and the log's content agree.
    const DateTime now = Clock();
    const std::string file = LogFileName(state_, LogFileCaller::LogViewer, false, now);
    try {
        // Returns an empty name if writing fails or throws. The thrown error is shown to the user,
        // and then nothing is opened or remembered.
        if (!WriteHtmlLog(log_, variables_, file, ui_, GetBuildTag(), state_, lang_, [now] { return now; }))
            return {};
    } catch (const QSException& e) {
        ui_.ShowError(e.what());
        return {};
    }
    // Placed in the main window, the page or its folder is shown as the
    // user's option says; alone, the page is what the user wants to see.
    if (hostedByMainWindow_ && !state_.options.ViewLogInBrowser)
        OpenDocument(ExtractFileDir(file));
    else
        OpenDocument(file);
    // Recorded only after a successful write, for OpenLastLog to find later.
    settings_.WriteLastLog(file);
    return file;
}

void LogViewer::OpenLastLog() {
    // Falls back to log.html in the base folder, and opens nothing if the file is missing.
    const std::string file = settings_.ReadLastLog(state_.BaseDir + "log.html");
    if (FileExists(file))
        OpenDocument(file);
}

// Any list other than the variables list is read as the log view. Only the first selected row's
// display text is returned.
QString LogViewer::SelectedText(QObject* list) const {
    if (list == lvVariables_) {
        const QList<QListWidgetItem*> selected = lvVariables_->selectedItems();
        return selected.isEmpty() ? QString() : selected.first()->text();
    }
    const QModelIndexList selected = lvLog_->selectionModel()->selectedRows();
    return selected.isEmpty() ? QString() : selected.first().data(Qt::DisplayRole).toString();
}

void LogViewer::CopySelectedLine(bool confirm) { CopyFrom(lvLog_, confirm); }

void LogViewer::CopyFrom(QObject* list, bool confirm) {
    // Without a selection, the clipboard is left unchanged and no message is shown.
    const bool anySelected = list == lvVariables_ ? !lvVariables_->selectedItems().isEmpty()
                                                  : !lvLog_->selectionModel()->selectedRows().isEmpty();
    if (!anySelected)
        return;
    QApplication::clipboard()->setText(SelectedText(list));
    // Only double-clicks confirm with a message. Ctrl+C copies silently.
    if (confirm)
        ui_.ShowInfo(kCopiedText);
}

void LogViewer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The group tree is shown and filled only when the log has lines.
    tvLog_->setVisible(!log_.Empty());
    if (!log_.Empty())
        RefreshTree();
    // Set before shown is emitted, so a receiver already sees the window as shown.
    wasShown_ = true;
    emit shown();
}

void LogViewer::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit closed();
}

bool LogViewer::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == lvLog_ || watched == lvVariables_) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is ignored, so Ctrl with either C counts, but any other modifier such as
        // Shift does not match.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_C && modifiers == Qt::ControlModifier) {
            CopyFrom(watched, false);
            // The key press is consumed, so the view does not handle Ctrl+C itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qs
