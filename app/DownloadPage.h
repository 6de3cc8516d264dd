// The main window's download page: the server list with its tool buttons, the
// profile list, the tree of offered files with tick boxes, the summary, the
// busy picture, the Download and Stop buttons, the progress of a download and
// an information view of the clicked entry. It draws what the DownloadCenter
// reports and hands it every click; it holds no logic of its own.
#pragma once

#include <QHash>
#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qs {

class DownloadCenter;
struct DownloadNode;

class DownloadPage : public QWidget {
    Q_OBJECT

public:
    /// The center must outlive the page; the page takes over its events.
    explicit DownloadPage(DownloadCenter& center, QWidget* parent = nullptr);
    ~DownloadPage() override;

    /// Fills the server list from the settings and lists the ticked servers.
    void Open();

signals:
    /// One of the page's close buttons: the main window returns to its scripts page.
    void closeRequested();
    /// A download run ended; the main window rescans its project tree.
    void downloadFinished(bool stopped);

private:
    void BuildLayout();
    void Connect();
    void WireEvents();

    void RebuildTree();
    void AddItems(QTreeWidgetItem* parentItem, const DownloadNode& node);
    void RefreshTicks();
    /// Shows the ticks of the node and its ancestors.
    void RefreshTicksOf(const DownloadNode& node);
    void ShowTick(QTreeWidgetItem& item, const DownloadNode& node);
    void RefreshServers();
    void SelectNode(const DownloadNode* node);
    void ShowInformation(const DownloadNode& node);
    void ShowBusy(bool busy);
    void UpdateControls();

    void OnItemChanged(QTreeWidgetItem* item, int column);
    void OnServerChanged(QListWidgetItem* item);

    DownloadCenter& center_;
    bool busy_ = false;
    bool filling_ = false;

    QListWidget* servers_ = nullptr;
    QWidget* serverTools_ = nullptr;
    QToolButton* btnWebNew_ = nullptr;
    QToolButton* btnWebEdit_ = nullptr;
    QToolButton* btnWebDelete_ = nullptr;
    QToolButton* btnWebVisit_ = nullptr;
    QToolButton* btnWebList_ = nullptr;
    QComboBox* profiles_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    /// The item that shows each node of the tree.
    QHash<const DownloadNode*, QTreeWidgetItem*> items_;
    QLabel* report_ = nullptr;
    QLabel* busyImage_ = nullptr;
    QPushButton* downloadButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* feedbackButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QTextBrowser* information_ = nullptr;

    QWidget* progressPanel_ = nullptr;
    QLabel* progressTitle_ = nullptr;
    QLabel* progressSize_ = nullptr;
    QLabel* progressAddress_ = nullptr;
    QLabel* progressDescription_ = nullptr;
    QLabel* progressAuthor_ = nullptr;
    QLabel* transferLabel_ = nullptr;
    QProgressBar* overallBar_ = nullptr;
    QProgressBar* fileBar_ = nullptr;
};

}  // namespace qs
