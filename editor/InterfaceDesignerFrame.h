// The grab-handle frame of the interface designer: a frame laid over the
// selected control that moves and sizes it with the mouse and the keyboard.
//
// The frame is a child of its owner (the designer's surface) and lies on top
// of its target. Presses on other controls reach it through OwnerPress, so a
// click selects a control and can drag it at once; the control that got the
// press keeps receiving the mouse until it is let go, and hands the moves and
// the release on through DragMove and DragRelease.
#pragma once

#include "editor/InterfaceDesignerRules.h"
#include "platform/QSException.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QMenu;
class QRubberBand;

namespace qs {

enum class ControlAction { caSizeMove, caSizeOnly, caMoveOnly };

/// A frame made without an owner to lie on.
class ESizeControlOwner : public QSException {
public:
    using QSException::QSException;
    const char* className() const noexcept override { return "ESizeControlOwner"; }
};

class TSizeControl : public QWidget {
    Q_OBJECT

public:
    /// Rectangle in the owner's coordinates.
    using TSizeControlEvent = std::function<void(TSizeControl& sender, const QRect& controlRect)>;
    using TNewTargetEvent = std::function<void(TSizeControl& sender, QWidget* newTarget)>;
    using TTargetChangingEvent = std::function<void(TSizeControl& sender, QWidget* newTarget, bool& isValidTarget)>;
    /// The control under a point of the owner; by default the deepest visible child.
    using ControlAtFunction = std::function<QWidget*(QPoint ownerPoint)>;
    /// The controls that Tab walks through, in order.
    using TabOrderFunction = std::function<std::vector<QWidget*>()>;

    /// ESizeControlOwner when there is no owner.
    explicit TSizeControl(QWidget* owner);

    bool AllowTab = true;
    QColor Color{0xFF, 0x66, 0x33};
    ControlAction ControlActions = ControlAction::caSizeMove;
    int MinHeight = 5;
    int MinWidth = 5;
    TSizeControlEvent OnMoving;
    TSizeControlEvent OnResizing;
    TSizeControlEvent OnMoved;
    TSizeControlEvent OnResized;
    TNewTargetEvent OnTargetChanged;
    TTargetChangingEvent OnTargetChanging;
    Qt::MouseButtons MouseButtons = Qt::LeftButton | Qt::RightButton;
    bool SnapToGrid = false;
    QMenu* PopupMenu = nullptr;
    ControlAtFunction ControlAt;
    TabOrderFunction TabOrder;

    /// The frame shows only while enabled and with a target.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int GridSize() const { return gridSize_; }
    /// Sizes outside 0 to 50 are ignored.
    void SetGridSize(int size);
    QWidget* Target() const { return target_; }
    /// Frames the control (the owner itself or null: no frame). Refused when
    /// OnTargetChanging refuses it.
    void SetTarget(QWidget* target);
    bool DoTargetChanging(QWidget* newTarget);
    /// Lays the frame over its target again (after the target changed).
    void FollowTarget();

    /// A mouse button went down on the owner or one of its controls.
    void OwnerPress(QPoint globalPoint, Qt::MouseButton button);
    bool Dragging() const { return dragMode_ != DragMode::Idle; }
    void DragMove(QPoint globalPoint);
    void DragRelease(QPoint globalPoint);
    /// What the drag shows while it runs (owner coordinates).
    QRect DragRect() const { return dragRect_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum class DragMode { Idle, Sizing, Moving };

    QWidget* Owner() const { return parentWidget(); }
    bool TargetIsControl() const;
    QSize MinimumSize() const;
    void UpdateVisibility();
    void ChangeTarget(QWidget* target);
    void StartDrag(SizerHit hit, QPoint globalPoint);
    QPoint OwnerPoint(QPoint globalPoint) const;
    void UpdateCursor(QPoint localPoint);
    void TabToNext(bool backwards);
    void EscapeToParent();
    bool MoveByKey(int key, bool shift);

    bool enabled_ = false;
    int gridSize_ = 8;
    QPointer<QWidget> target_;
    DragMode dragMode_ = DragMode::Idle;
    SizerHit dragHit_ = hitInside;
    QPoint dragDown_;
    QRect dragStart_;
    QRect dragRect_;
    QRubberBand* band_;
    bool keyResizing_ = false;
};

}  // namespace qs
