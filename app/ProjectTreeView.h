// The project tree as the main window shows it: one item per node of the
// TProjectTree, with the node's tick box and image. The model keeps the
// nodes and writes every tick through to the files; this view only shows
// them and turns keys and clicks into model changes.
#pragma once

#include <QTreeWidget>

#include <functional>

namespace qs {

class TProjectTree;
class TTreeNode;
class UiHost;

/// The picture of a tree image index (folders, scripts, projects, Mandatory scripts).
QIcon TreeImageIcon(int imageIndex);

class ProjectTreeView : public QTreeWidget {
    Q_OBJECT

public:
    /// The item's image index (TreeImage) as the model gives it.
    static constexpr int kImageRole = Qt::UserRole + 1;

    ProjectTreeView(TProjectTree& tree, UiHost& ui, QWidget* parent = nullptr);

    /// Drops every item without telling anyone; call before the model is
    /// refilled, since the items point into it.
    void Detach();
    /// One item per model node, in the model's order; nothing is selected.
    void Rebuild();
    /// Tick boxes and images again from the model.
    void SyncTicks();
    /// The node's item shows the node's Text again.
    void ShowNodeText(const TTreeNode& node);

    TTreeNode* NodeOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOf(const TTreeNode* node) const;
    TTreeNode* CurrentNode() const;
    void SelectNode(TTreeNode* node);

    /// Where the item's tick box is drawn, in viewport coordinates.
    QRect TickBoxRect(const QTreeWidgetItem* item) const;

    /// Toggles the node's tick as a click on its tick box does.
    void ToggleSelect(TTreeNode& node);

    /// While a build runs Escape does not end the program and Delete removes nothing.
    void SetBuildRunning(bool running) { buildRunning_ = running; }
    /// Expanding or collapsing a node sets the guard that makes the next
    /// mouse down on a tick box do nothing but clear it.
    bool ColExp() const { return colExp_; }
    void ResetColExp() { colExp_ = false; }

signals:
    /// Escape on the tree while no build runs.
    void escapePressed();
    /// A click on a node, or Up/Down landing on one.
    void nodeActivated(qs::TTreeNode* node);
    /// Delete removed files; the tree must be read again from disk.
    void filesDeleted();
    /// F2 gave the node a new title (already written to its file).
    void titleChanged(qs::TTreeNode* node);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void AddItems(QTreeWidgetItem* parentItem, const TTreeNode& node);
    void ShowNodeState(QTreeWidgetItem* item, const TTreeNode& node);
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void BeginRename(QTreeWidgetItem* item);
    void DeleteNodeFiles(TTreeNode& node);

    TProjectTree& tree_;
    UiHost& ui_;
    bool buildRunning_ = false;
    bool colExp_ = false;
    bool filling_ = false;
};

}  // namespace qs
