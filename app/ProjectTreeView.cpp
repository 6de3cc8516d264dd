/*
 * Shows a TProjectTree as a Qt tree widget and turns the user's keys and clicks into changes on
 * its nodes. Each item holds the raw address of its TTreeNode, so the nodes must outlive the
 * items: Rebuild recreates the items from tree_.Roots(), and Detach drops them. A tick goes
 * through TProjectTree::ToggleNodeTick, after which SyncTicks copies every node's state back onto
 * its item. A rename writes the script's Main Title key, and Delete runs a deletion plan after
 * asking. While a build runs, ticking, renaming, deleting and the Escape signal are all blocked.
 */
#include "app/ProjectTreeView.h"

#include "app/MainWindowRules.h"
#include "engine/ProjectTree.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Profile.h"
#include "services/ScriptIniFile.h"
#include "widgets/QtText.h"
#include "widgets/StandardIcons.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidgetItemIterator>

namespace qs {

namespace {

// Holds the node's address as a quintptr; NodeOf casts it back.
constexpr int kNodeRole = Qt::UserRole;

/// A standard picture with a coloured corner mark, so the image sets and
/// the Mandatory image can be told apart.
QIcon MarkedIcon(QStyle::StandardPixmap base, const QColor& mark) {
    QPixmap picture = StandardIcon(base).pixmap(16, 16);
    // An invalid colour, as given by {}, means the plain picture with no mark.
    if (!mark.isValid())
        return QIcon(picture);
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    // The disc covers pixels 9 to 15 on both axes, so it fits inside the 16x16 picture's
    // lower-right corner.
    painter.drawEllipse(QRect(9, 9, 7, 7));
    return QIcon(picture);
}

/// Keeps the tree disabled with the hourglass while a tick change runs
/// (dependency checks may write many files and ask questions).
class TickChangeGuard {
public:
    // Focus is read before disabling, because a disabled widget loses focus; the destructor gives
    // focus back only if the tree had it.
    TickChangeGuard(QWidget& tree, UiHost& ui) : tree_(tree), ui_(ui), hadFocus_(tree.hasFocus()) {
        tree_.setEnabled(false);
        ui_.SetBusyCursor(true);
    }
    ~TickChangeGuard() {
        ui_.SetBusyCursor(false);
        tree_.setEnabled(true);
        if (hadFocus_)
            tree_.setFocus();
    }
    // Not copyable, so the cursor and the enabled state are restored exactly once.
    TickChangeGuard(const TickChangeGuard&) = delete;
    TickChangeGuard& operator=(const TickChangeGuard&) = delete;

private:
    QWidget& tree_;
    UiHost& ui_;
    bool hadFocus_;
};

}  // namespace

namespace {

// Maps each image index to a style picture and a corner colour: listed variants get dark cyan,
// Mandatory red and listed Mandatory magenta. Both project images share one picture, and an
// unknown index gets a file picture with a grey mark.
QIcon DrawTreeImageIcon(int imageIndex) {
    switch (imageIndex) {
    case kImageFolder:
        return MarkedIcon(QStyle::SP_DirClosedIcon, {});
    case kImageFolderOpen:
        return MarkedIcon(QStyle::SP_DirOpenIcon, {});
    case kImageListedFolder:
        return MarkedIcon(QStyle::SP_DirClosedIcon, Qt::darkCyan);
    case kImageListedFolderOpen:
        return MarkedIcon(QStyle::SP_DirOpenIcon, Qt::darkCyan);
    case kImageScript:
        return MarkedIcon(QStyle::SP_FileIcon, {});
    case kImageListedScript:
        return MarkedIcon(QStyle::SP_FileIcon, Qt::darkCyan);
    case kImageMandatory:
        return MarkedIcon(QStyle::SP_FileIcon, Qt::red);
    case kImageListedMandatory:
        return MarkedIcon(QStyle::SP_FileIcon, Qt::magenta);
    case kImageProject:
    case kImageProjectSelected:
        return MarkedIcon(QStyle::SP_DriveHDIcon, {});
    default:
        return MarkedIcon(QStyle::SP_FileIcon, Qt::gray);
    }
}

}  // namespace

QIcon TreeImageIcon(int imageIndex) {
    // Every node of the tree shows one of these few pictures.
    static StyleIconTable drawn;
    // The drawer passed to Get paints the icon for this index; the table is one static object for
    // the whole program.
    return drawn.Get(imageIndex, [imageIndex](QStyle&) { return DrawTreeImageIcon(imageIndex); });
}

ProjectTreeView::ProjectTreeView(TProjectTree& tree, UiHost& ui, QWidget* parent)
    : QTreeWidget(parent), tree_(tree), ui_(ui) {
    setObjectName("TreeView");
    setHeaderHidden(true);
    setColumnCount(1);
    // The usual edit triggers are off; BeginRename turns editing on for a single item when F2 is
    // pressed.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QTreeWidget::itemChanged, this, &ProjectTreeView::OnItemChanged);
    // A click anywhere on an item, tick box included, activates its node.
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (TTreeNode* node = NodeOf(item))
            emit nodeActivated(node);
    });
    // Records an expand or collapse by the user, so that mousePressEvent skips the tick the same
    // click would otherwise give. Changes made while filling_ is raised are not recorded.
    auto expandedOrCollapsed = [this](QTreeWidgetItem*) {
        if (!filling_)
            colExp_ = true;
    };
    connect(this, &QTreeWidget::itemExpanded, this, expandedOrCollapsed);
    connect(this, &QTreeWidget::itemCollapsed, this, expandedOrCollapsed);
}

// Empties the view with signals blocked, so no item holding a stale node address reaches a slot.
void ProjectTreeView::Detach() {
    const QSignalBlocker blocker(this);
    clear();
}

// Recreates one item per node, depth first, with signals blocked and filling_ raised so that
// setting check states never reaches OnItemChanged. No item is left current.
void ProjectTreeView::Rebuild() {
    const QSignalBlocker blocker(this);
    filling_ = true;
    clear();
    for (const auto& root : tree_.Roots()) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, ToQString(root->Text));
        item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(root.get())));
        // Without ItemIsUserCheckable Qt does not toggle the box by itself; a tick changes only
        // through mousePressEvent and Space, which go through the tree.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        ShowNodeState(item, *root);
        addTopLevelItem(item);
        AddItems(item, *root);
    }
    setCurrentItem(nullptr);
    filling_ = false;
}

void ProjectTreeView::AddItems(QTreeWidgetItem* parentItem, const TTreeNode& node) {
    for (const auto& child : node.Children) {
        auto* item = new QTreeWidgetItem(parentItem);
        item->setText(0, ToQString(child->Text));
        item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(child.get())));
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        ShowNodeState(item, *child);
        AddItems(item, *child);
    }
}

void ProjectTreeView::ShowNodeState(QTreeWidgetItem* item, const TTreeNode& node) {
    // A node without a tick box gets an empty check role, which hides the box.
    if (node.HasTickBox())
        item->setData(0, Qt::CheckStateRole, node.IsTicked() ? Qt::Checked : Qt::Unchecked);
    else
        item->setData(0, Qt::CheckStateRole, QVariant());
    const int image = node.ImageIndex();
    // The icon is replaced only when the index differs from the one stored under kImageRole.
    if (item->data(0, kImageRole) != QVariant(image)) {
        item->setData(0, kImageRole, image);
        item->setIcon(0, TreeImageIcon(image));
    }
}

// Copies every node's tick and image back onto its item, because one toggle may change other nodes
// as well.
void ProjectTreeView::SyncTicks() {
    const QSignalBlocker blocker(this);
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if (const TTreeNode* node = NodeOf(*it))
            ShowNodeState(*it, *node);
    viewport()->update();
}

void ProjectTreeView::ShowNodeText(const TTreeNode& node) {
    // Finding the item means walking the whole tree.
    QTreeWidgetItem* item = ItemOf(&node);
    if (!item)
        return;
    // Not a rename by the user: nothing is written.
    const QSignalBlocker blocker(this);
    item->setText(0, ToQString(node.Text));
}

TTreeNode* ProjectTreeView::NodeOf(const QTreeWidgetItem* item) const {
    if (!item)
        return nullptr;
    // An item without node data gives 0 from value<quintptr>(), so NodeOf returns null for it too.
    return reinterpret_cast<TTreeNode*>(item->data(0, kNodeRole).value<quintptr>());
}

// A linear search over every item, comparing stored addresses.
QTreeWidgetItem* ProjectTreeView::ItemOf(const TTreeNode* node) const {
    if (!node)
        return nullptr;
    for (QTreeWidgetItemIterator it(const_cast<ProjectTreeView*>(this)); *it; ++it)
        if (NodeOf(*it) == node)
            return *it;
    return nullptr;
}

TTreeNode* ProjectTreeView::CurrentNode() const { return NodeOf(currentItem()); }

void ProjectTreeView::SelectNode(TTreeNode* node) {
    QTreeWidgetItem* item = ItemOf(node);
    // A node without an item leaves no current item.
    setCurrentItem(item);
    if (item)
        scrollToItem(item);
}

// Rebuilds the style option Qt would paint this item with, so the style reports where it draws the
// check indicator. mousePressEvent tests the click against this rectangle.
QRect ProjectTreeView::TickBoxRect(const QTreeWidgetItem* item) const {
    if (!item)
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = indexFromItem(item);
    option.index = index;
    option.rect = visualRect(index);
    option.text = item->text(0);
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    if (!item->icon(0).isNull())
        option.features |= QStyleOptionViewItem::HasDecoration;
    option.checkState = item->checkState(0);
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void ProjectTreeView::ToggleSelect(TTreeNode& node) {
    // A tick is written into the script's file, which a running build may be
    // reading or writing itself.
    if (!node.HasTickBox() || buildRunning_)
        return;
    {
        // The guard is scoped, so the tree is enabled and the cursor restored before SyncTicks
        // updates the items.
        TickChangeGuard guard(*this, ui_);
        tree_.ToggleNodeTick(node);
    }
    SyncTicks();
}

// Accepts the four keys below in every case, so the base class never sees them; all other keys
// keep the normal navigation.
void ProjectTreeView::keyPressEvent(QKeyEvent* event) {
    TTreeNode* node = CurrentNode();
    switch (event->key()) {
    case Qt::Key_F2:
        // A new title is written into the script's file: not under a running build.
        if (node && node->Data.Kind != kKindFolder && !buildRunning_)
            BeginRename(currentItem());
        event->accept();
        return;
    case Qt::Key_Delete:
        // A running build may be reading the files.
        if (node && !buildRunning_ && state() != QAbstractItemView::EditingState)
            DeleteNodeFiles(*node);
        event->accept();
        return;
    case Qt::Key_Space:
        if (node)
            ToggleSelect(*node);
        event->accept();
        return;
    // Accepted even during a build, so the key goes no further.
    case Qt::Key_Escape:
        event->accept();
        if (!buildRunning_)
            emit escapePressed();
        return;
    default:
        QTreeWidget::keyPressEvent(event);
    }
}

// Arrow keys move the current item without itemClicked. After the base class has moved it, the
// release sends nodeActivated for the new item.
void ProjectTreeView::keyReleaseEvent(QKeyEvent* event) {
    QTreeWidget::keyReleaseEvent(event);
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && CurrentNode())
        emit nodeActivated(CurrentNode());
}

// A left click inside a node's tick box is accepted and handled here, so the base class neither
// selects nor expands. Any other press goes to the base class.
void ProjectTreeView::mousePressEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(position);
    TTreeNode* node = NodeOf(item);
    if (node && node->HasTickBox() && event->button() == Qt::LeftButton && TickBoxRect(item).contains(position)) {
        event->accept();
        // The click that expanded or collapsed a node must not also tick one.
        if (colExp_) {
            colExp_ = false;
            return;
        }
        ToggleSelect(*node);
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

// Editing is allowed for this item only and is removed again in OnItemChanged. The flag is set
// with signals blocked so itemChanged does not fire.
void ProjectTreeView::BeginRename(QTreeWidgetItem* item) {
    if (!item)
        return;
    {
        const QSignalBlocker blocker(this);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    editItem(item, 0);
}

// Runs after an editor commits. Editing is switched off again, an unchanged title stops here, and
// folders or nodes without a file get their old text back.
void ProjectTreeView::OnItemChanged(QTreeWidgetItem* item, int /*column*/) {
    TTreeNode* node = NodeOf(item);
    if (!node || filling_)
        return;
    {
        const QSignalBlocker blocker(this);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
    const QString text = item->text(0);
    if (text == ToQString(node->Text))
        return;
    if (node->Data.Kind == kKindFolder || node->Data.FileName.empty()) {
        const QSignalBlocker blocker(this);
        item->setText(0, ToQString(node->Text));
        return;
    }
    const std::string& file = node->Data.FileName;
    const std::optional<std::string> bytes = ReadFileBytes(file);
    // The title is converted in the script file's encoding. If the file cannot be read, the
    // encoding is judged from the current title instead.
    const std::string title = FromQString(text, TextFormOf(bytes ? *bytes : node->Text));
    // The new title replaces its one line; the script's comments and the
    // rest of its text stay as they are. A script that cannot be written
    // keeps its old title, and the user is told.
    if (!WritePrivateProfileString(file, "Main", "Title", title)) {
        ui_.ShowError("Cannot write the title into " + file + ": " + SysErrorMessage(GetLastError()));
        const QSignalBlocker blocker(this);
        item->setText(0, ToQString(node->Text));
        return;
    }
    // The node's Text and Data.Title change only after the write has succeeded.
    node->Text = title;
    node->Data.Title = title;
    emit titleChanged(node);
}

void ProjectTreeView::DeleteNodeFiles(TTreeNode& node) {
    // The plan holds the question and the files, and nothing is deleted unless the user answers
    // yes.
    const DeletePlan plan = PlanNodeDeletion(node);
    if (!ui_.AskYesNo(plan.question))
        return;
    const std::vector<std::string> failed = DeletePlannedFiles(plan);
    // Only the first failed file is reported, and filesDeleted is emitted even when some deletions
    // failed.
    if (!failed.empty())
        ui_.ShowError("Cannot delete " + failed.front());
    emit filesDeleted();
}

}  // namespace qs
