/*
 * Builds the download page as a view over a DownloadCenter and keeps the two in step in both
 * directions. Connect forwards every button, combo, tree and list action to the center, and
 * WireEvents installs callbacks in center_.Events so that the center's reports redraw the page.
 * The destructor empties those callbacks again. Each tree item stores the address of its
 * DownloadNode, and items_ maps each node back to its item, so the tree must be rebuilt whenever
 * the center reports TreeChanged. Signal blockers and the filling_ flag keep the page's own
 * redraws from reaching the center as if the user had made them.
 */
#include "app/DownloadPage.h"

#include "app/DownloadCenter.h"
#include "engine/ScriptFunctions.h"
#include "services/InternetUtils.h"
#include "widgets/ProgressBars.h"
#include "widgets/QtText.h"
#include "widgets/StandardIcons.h"
#include "widgets/WebLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <climits>

namespace qs {

namespace {

// Role under which each tree item keeps the address of its DownloadNode as a quintptr, written by
// AddItems and read by NodeOf.
constexpr int kNodeRole = Qt::UserRole;

// Turns the stored integer back into the node pointer. A null item gives nullptr, and an item with
// no stored value gives 0. The pointer stays usable only while the center keeps the node it was
// taken from.
DownloadNode* NodeOf(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<DownloadNode*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

QToolButton* ToolButton(QWidget* parent, const char* name, const QString& text, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tip);
    return button;
}

// Plain text format makes any markup in server-supplied text show literally instead of being
// rendered. Word wrap keeps long descriptions inside the panel.
QLabel* NamedLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Servers and folders are tested before the file kind, so they never get a file icon. Any kind not
// listed in the switch falls back to the generic file icon.
QIcon IconOf(const DownloadNode& node) {
    if (node.IsServer())
        return StandardIcon(QStyle::SP_DriveNetIcon);
    if (node.IsFolder())
        return StandardIcon(QStyle::SP_DirIcon);
    switch (node.FileKind) {
    case DownloadFileKind::Script: return StandardIcon(QStyle::SP_FileDialogDetailedView);
    case DownloadFileKind::Program: return StandardIcon(QStyle::SP_ComputerIcon);
    case DownloadFileKind::WebPage: return StandardIcon(QStyle::SP_FileLinkIcon);
    default: return StandardIcon(QStyle::SP_FileIcon);
    }
}

// Every index value goes through here before it is put into HTML, so its text cannot add tags or
// attributes to the information view.
QString Escaped(const std::string& text) { return ToQString(text).toHtmlEscaped(); }

// The title heading is always written, even when the title is empty. Every other field becomes a
// paragraph only when it is non-empty.
QString InformationHtml(const DownloadNodeInfo& info) {
    QString html = "<h3>" + Escaped(info.Title) + "</h3>";
    if (!info.Version.empty())
        html += "<p>" + Escaped(info.Version) + "</p>";
    if (!info.Author.empty())
        html += "<p>" + Escaped(info.Author) + "</p>";
    if (!info.Size.empty())
        html += "<p>" + Escaped(info.Size) + "</p>";
    if (!info.Description.empty())
        html += "<p>" + Escaped(info.Description).replace("\r\n", "<br>").replace("\n", "<br>") + "</p>";
    if (!info.WebSite.empty())
        html += "<p><a href=\"" + Escaped(info.WebSite) + "\">" + Escaped(info.WebSite) + "</a></p>";
    return html;
}

}  // namespace

// BuildLayout must run first because Connect and WireEvents use the widgets it creates.
// ShowBusy(false) comes last to set the first enabled state of the controls.
DownloadPage::DownloadPage(DownloadCenter& center, QWidget* parent) : QWidget(parent), center_(center) {
    setObjectName("tshDownload");
    BuildLayout();
    Connect();
    WireEvents();
    ShowBusy(false);
}

// The callbacks capture this. Clearing them stops the center from calling into a destroyed page.
DownloadPage::~DownloadPage() { center_.Events = {}; }

void DownloadPage::BuildLayout() {
    servers_ = new QListWidget(this);
    servers_->setObjectName("WebServers");
    serverTools_ = new QWidget(this);
    serverTools_->setObjectName("DownloadToolBar");
    auto* tools = new QHBoxLayout(serverTools_);
    tools->setContentsMargins(0, 0, 0, 0);
    btnWebNew_ = ToolButton(serverTools_, "btnWebNew", tr("New"), tr("Add a new web server"));
    btnWebEdit_ = ToolButton(serverTools_, "btnWebEdit", tr("Edit"), tr("Edit web server"));
    btnWebDelete_ = ToolButton(serverTools_, "btnWebDelete", tr("Delete"), tr("Remove this web server"));
    btnWebVisit_ = ToolButton(serverTools_, "btnWebVisit", tr("Visit"), tr("Visit this web server"));
    btnWebList_ = ToolButton(serverTools_, "btnWebList", tr("Refresh"), tr("Read the list of servers again"));
    for (QToolButton* button : {btnWebNew_, btnWebEdit_, btnWebDelete_, btnWebVisit_, btnWebList_})
        tools->addWidget(button);
    tools->addStretch();
    feedbackButton_ = new QPushButton(tr("Read feedback"), this);
    feedbackButton_->setObjectName("ReadFeedbackButton");
    // The tooltip shows the feedback address that ReadFeedback uses.
    feedbackButton_->setToolTip(ToQString(center_.FeedbackAddress()));

    auto* left = new QVBoxLayout;
    left->addWidget(servers_, 1);
    left->addWidget(serverTools_);
    left->addWidget(feedbackButton_);

    profiles_ = new QComboBox(this);
    profiles_->setObjectName("DownloadProfilesCombo");
    // Rows are added in the order of kDownloadProfiles, so the row index handed to ChooseProfile
    // is also an index into that list.
    for (const char* profile : kDownloadProfiles)
        profiles_->addItem(QString::fromLatin1(profile));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("DownloadProjectTree");
    tree_->setHeaderHidden(true);
    report_ = NamedLabel(this, "lblDownloadReport");
    busyImage_ = new QLabel(this);
    busyImage_->setObjectName("DownloadInProgressImage");
    busyImage_->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(16, 16));
    downloadButton_ = new QPushButton(tr("Download"), this);
    downloadButton_->setObjectName("DownloadButton");
    stopButton_ = new QPushButton(tr("Stop"), this);
    stopButton_->setObjectName("StopDownloadButton");
    closeButton_ = new QPushButton(tr("Back"), this);
    closeButton_->setObjectName("btnDownloadClose");
    information_ = new QTextBrowser(this);
    information_->setObjectName("DownloadInformation");
    // The links come from a server's index: they are checked before anything opens them.
    information_->setOpenLinks(false);
    information_->setOpenExternalLinks(false);

    progressPanel_ = new QWidget(this);
    progressPanel_->setObjectName("DownloadProgressPanel");
    auto* progress = new QVBoxLayout(progressPanel_);
    progressTitle_ = NamedLabel(progressPanel_, "lblDownloadTitle");
    progressSize_ = NamedLabel(progressPanel_, "lblDownloadSize");
    progressAddress_ = NamedLabel(progressPanel_, "lblDownloadAddress");
    progressDescription_ = NamedLabel(progressPanel_, "lblDownloadDescription");
    progressAuthor_ = NamedLabel(progressPanel_, "lblDownloadAuthor");
    transferLabel_ = NamedLabel(progressPanel_, "lblDownloadTransfer");
    overallBar_ = new QProgressBar(progressPanel_);
    overallBar_->setObjectName("DownloadOverallBar");
    fileBar_ = new QProgressBar(progressPanel_);
    fileBar_->setObjectName("DownloadFileBar");
    for (QWidget* w : std::initializer_list<QWidget*>{progressTitle_, progressSize_, progressAddress_,
                                                      progressDescription_, progressAuthor_, overallBar_, fileBar_,
                                                      transferLabel_})
        progress->addWidget(w);
    // Stays hidden until the center's ProgressShown callback shows it.
    progressPanel_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(busyImage_);
    buttons->addWidget(report_, 1);
    buttons->addWidget(downloadButton_);
    buttons->addWidget(stopButton_);
    buttons->addWidget(closeButton_);

    auto* right = new QVBoxLayout;
    right->addWidget(profiles_);
    // The tree gets twice the stretch of the information view, and the left column gets one part
    // to the right column's three.
    right->addWidget(tree_, 2);
    right->addLayout(buttons);
    right->addWidget(progressPanel_);
    right->addWidget(information_, 1);

    auto* page = new QHBoxLayout(this);
    page->addLayout(left, 1);
    page->addLayout(right, 3);
}

void DownloadPage::Connect() {
    connect(btnWebNew_, &QToolButton::clicked, this, [this] { center_.AddWebServer(); });
    connect(btnWebEdit_, &QToolButton::clicked, this, [this] { center_.EditWebServer(); });
    connect(btnWebDelete_, &QToolButton::clicked, this, [this] { center_.DeleteWebServer(); });
    connect(btnWebVisit_, &QToolButton::clicked, this, [this] { center_.VisitWebServer(); });
    connect(btnWebList_, &QToolButton::clicked, this, [this] { center_.Downloads_Refresh(); });
    connect(feedbackButton_, &QPushButton::clicked, this, [this] { center_.ReadFeedback(); });
    // QComboBox::activated is emitted only for the user's own choice, so ProfileChanged setting
    // the index does not call ChooseProfile again.
    connect(profiles_, &QComboBox::activated, this, [this](int index) { center_.ChooseProfile(index); });
    connect(downloadButton_, &QPushButton::clicked, this, [this] { center_.Download(); });
    connect(stopButton_, &QPushButton::clicked, this, [this] { center_.Stop(); });
    // The center is told about the click before closeRequested lets the main window switch pages.
    connect(closeButton_, &QPushButton::clicked, this, [this] {
        center_.SourceWizard_Clicks();
        emit closeRequested();
    });
    // Links are never followed directly. The address must come back non-empty from
    // WebLabelAddress, otherwise the click is dropped.
    connect(information_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        const QUrl address = WebLabelAddress(link.toString());
        if (!address.isEmpty())
            center_.OpenLink(address.toString().toStdString());
    });
    // itemChanged fires for any data change on an item, not only for ticks, so OnItemChanged
    // filters out everything except a real tick change.
    connect(tree_, &QTreeWidget::itemChanged, this, &DownloadPage::OnItemChanged);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (const DownloadNode* node = NodeOf(item))
            ShowInformation(*node);
    });
    connect(servers_, &QListWidget::itemChanged, this, &DownloadPage::OnServerChanged);
    // During RefreshServers the signal blocker and filling_ both stop the refill's row changes
    // from being sent back as a new server choice.
    connect(servers_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_)
            center_.SetCurrentServer(row);
    });
}

void DownloadPage::WireEvents() {
    DownloadCenterEvents& events = center_.Events;
    events.TreeChanged = [this] { RebuildTree(); };
    // A null node means all ticks may have changed, so the whole tree is walked. Otherwise only
    // the node and its ancestors are redrawn, since a parent's tick can depend on its children.
    events.TicksChanged = [this](const DownloadNode* changed) {
        if (changed)
            RefreshTicksOf(*changed);
        else
            RefreshTicks();
    };
    events.ServersChanged = [this] { RefreshServers(); };
    events.ProfileChanged = [this](int profile) {
        // The blocker keeps setCurrentIndex from emitting the combo's signals while it shows the
        // center's choice.
        const QSignalBlocker blocker(profiles_);
        profiles_->setCurrentIndex(profile);
    };
    events.BusyChanged = [this](bool busy) { ShowBusy(busy); };
    // The flag passed in is ignored. UpdateControls asks the center for its state again and
    // combines it with busy_.
    events.ControlsEnabled = [this](bool) { UpdateControls(); };
    events.ReportChanged = [this](const std::string& text) { report_->setText(ToQString(text)); };
    events.NodeSelected = [this](const DownloadNode* node) { SelectNode(node); };
    events.ProgressShown = [this](bool shown) { progressPanel_->setVisible(shown); };
    events.FileStarted = [this](const DownloadNode& node, int position, int count) {
        // Script nodes show the title, description and author from their data. Other nodes show
        // their tree text and blank out the description and author left by the previous file.
        progressTitle_->setText(ToQString(node.IsScript() ? node.Data.Title : node.Text));
        progressSize_->setText(ToQString(SizeText(node.Size)));
        progressAddress_->setText(ToQString(ShownAddress(node.DownloadAddress)));
        progressDescription_->setText(node.IsScript() ? ToQString(node.Data.Description) : QString());
        progressAuthor_->setText(node.IsScript() ? ToQString(node.Data.Author) : QString());
        ShowProgress(*overallBar_, position, count);
        // The file bar restarts at 0. Its maximum comes from the unsigned 64-bit size, clamped to
        // LLONG_MAX so it cannot turn negative when converted, for example a size of 2^64-1
        // becomes LLONG_MAX.
        ShowProgress(*fileBar_, 0, static_cast<long long>(std::min<std::uint64_t>(node.Size, LLONG_MAX)));
    };
    events.FileProgress = [this](std::int64_t received, std::int64_t total, const std::string& label) {
        // A total of 0 or less leaves the bar as it was. An empty label keeps the previous
        // transfer text.
        if (total > 0)
            ShowProgress(*fileBar_, received, total);
        if (!label.empty())
            transferLabel_->setText(ToQString(label));
    };
    events.DownloadFinished = [this](bool stopped) { emit downloadFinished(stopped); };
}

void DownloadPage::Open() {
    // The update loop is started only when DowloadCenter_Show returns true.
    if (center_.DowloadCenter_Show())
        center_.Update_Start_Loop(false);
}

void DownloadPage::RebuildTree() {
    // Blocked because AddItems sets check states, which would otherwise reach OnItemChanged and
    // toggle ticks. items_ is emptied together with the tree so it never holds deleted items.
    const QSignalBlocker blocker(tree_);
    items_.clear();
    tree_->clear();
    for (const auto& root : center_.Roots())
        AddItems(nullptr, *root);
    tree_->expandToDepth(0);
}

// Walks depth first: each item is created under its parent's item, and its pointer and map entry
// are set before its children are added. Only nodes whose State is not None are user-checkable;
// for the rest the flag is removed.
void DownloadPage::AddItems(QTreeWidgetItem* parentItem, const DownloadNode& node) {
    auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(tree_);
    item->setText(0, ToQString(node.Text));
    item->setIcon(0, IconOf(node));
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    items_.insert(&node, item);
    if (node.State != TickState::None) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, node.IsTicked() ? Qt::Checked : Qt::Unchecked);
    } else {
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    }
    for (const auto& child : node.Children)
        AddItems(item, *child);
}

// Walks every item in the tree, including collapsed ones, with signals blocked so redrawing the
// ticks is not read as user edits.
void DownloadPage::RefreshTicks() {
    const QSignalBlocker blocker(tree_);
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (const DownloadNode* node = NodeOf(*it))
            ShowTick(**it, *node);
}

void DownloadPage::RefreshTicksOf(const DownloadNode& node) {
    const QSignalBlocker blocker(tree_);
    // Follows Parent up to the root, skipping any node that has no item.
    for (const DownloadNode* shown = &node; shown; shown = shown->Parent)
        if (QTreeWidgetItem* item = items_.value(shown))
            ShowTick(*item, *shown);
}

void DownloadPage::ShowTick(QTreeWidgetItem& item, const DownloadNode& node) {
    // Nodes without a tick state keep no check box, so they are left untouched.
    if (node.State != TickState::None)
        item.setCheckState(0, node.IsTicked() ? Qt::Checked : Qt::Unchecked);
}

void DownloadPage::OnItemChanged(QTreeWidgetItem* item, int column) {
    DownloadNode* node = NodeOf(item);
    // Ignores other columns, items without a node and nodes that cannot be ticked.
    if (column != 0 || !node || node->State == TickState::None)
        return;
    // When the box already matches the node, for example after a text change or a redraw, no
    // toggle is sent. This keeps a redraw from flipping the tick back.
    if ((item->checkState(0) == Qt::Checked) == node->IsTicked())
        return;
    // The center then reports TicksChanged, and the tree is redrawn from the node's new state.
    center_.ToggleTick(*node);
}

void DownloadPage::RefreshServers() {
    // The flag guards OnServerChanged and the row handler for the whole refill, including
    // setCurrentRow at the end.
    filling_ = true;
    const QSignalBlocker blocker(servers_);
    servers_->clear();
    for (const WebServerEntry& server : center_.Servers()) {
        auto* item = new QListWidgetItem(ToQString(server.Entry), servers_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(server.Ticked ? Qt::Checked : Qt::Unchecked);
    }
    // Restores the center's current row after the list was cleared.
    servers_->setCurrentRow(center_.CurrentServer());
    filling_ = false;
}

void DownloadPage::OnServerChanged(QListWidgetItem* item) {
    if (filling_)
        return;
    const int row = servers_->row(item);
    const auto& servers = center_.Servers();
    // Rows outside the center's list, such as -1 for an item no longer in the list, are ignored.
    if (row < 0 || row >= static_cast<int>(servers.size()))
        return;
    const bool ticked = item->checkState() == Qt::Checked;
    // Reports only a real difference, so a box that already matches sends nothing.
    if (ticked != servers[static_cast<std::size_t>(row)].Ticked)
        center_.Web_Server_OnClickCheck(row, ticked);
}

void DownloadPage::SelectNode(const DownloadNode* node) {
    // A null node or one without an item finds nothing in items_, so the selection is left as it
    // is.
    if (QTreeWidgetItem* item = items_.value(node)) {
        const QSignalBlocker blocker(tree_);
        tree_->setCurrentItem(item);
    }
}

void DownloadPage::ShowInformation(const DownloadNode& node) {
    information_->setHtml(InformationHtml(center_.NodeInformation(node)));
}

void DownloadPage::ShowBusy(bool busy) {
    busy_ = busy;
    busyImage_->setVisible(busy);
    if (busy)
        report_->clear();
    UpdateControls();
}

void DownloadPage::UpdateControls() {
    // Download and the profile combo need both an idle page and the center's consent. The server
    // list and its tools need only an idle page. Stop is usable only while busy, and Download has
    // no tooltip then.
    const bool enabled = !busy_ && center_.ControlsEnabledState();
    downloadButton_->setEnabled(enabled);
    downloadButton_->setToolTip(busy_ ? QString() : tr("Download the ticked files"));
    profiles_->setEnabled(enabled);
    servers_->setEnabled(!busy_);
    serverTools_->setEnabled(!busy_);
    stopButton_->setEnabled(busy_);
}

}  // namespace qs
