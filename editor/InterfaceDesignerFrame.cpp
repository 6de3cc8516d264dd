/*
 * Implements the frame. A target changes only through DoTargetChanging, where OnTargetChanging may
 * refuse it, and then ChangeTarget, which lays the frame over the new target and shows it only
 * over a direct child of the owner. A mouse drag moves just a rubber band in owner coordinates;
 * the target gets its new geometry, snapped to the grid when asked, on release, followed by
 * OnMoved or OnResized. Arrow keys move or size the target at once and report OnMoving or
 * OnResizing on each press, with the done event on release. Tab walks the controls in order, and
 * Escape climbs to the target's parent.
 */
#include "editor/InterfaceDesignerFrame.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include <algorithm>

namespace qs {

namespace {

// Width of the frame's pen; paintEvent insets by half of it so the stroke stays inside the widget.
constexpr int kPenWidth = 4;
constexpr const char* kNoOwnerMessage = "TSizeControl.create - Owner must be a TCustomFrom";

// Diagonal handles get diagonal arrows and edge handles straight ones; hitInside falls through to
// the four-way move cursor.
Qt::CursorShape CursorFor(SizerHit hit) {
    switch (hit) {
        case hitTopLeft:
        case hitBottomRight: return Qt::SizeFDiagCursor;
        case hitTopRight:
        case hitBottomLeft: return Qt::SizeBDiagCursor;
        case hitLeft:
        case hitRight: return Qt::SizeHorCursor;
        case hitTop:
        case hitBottom: return Qt::SizeVerCursor;
        case hitInside: break;
    }
    return Qt::SizeAllCursor;
}

// Fills arrow and returns true for the four arrow keys only; for other keys arrow is left
// untouched.
bool ArrowKeyOf(int key, ArrowKey& arrow) {
    switch (key) {
        case Qt::Key_Left: arrow = ArrowKey::Left; return true;
        case Qt::Key_Up: arrow = ArrowKey::Up; return true;
        case Qt::Key_Right: arrow = ArrowKey::Right; return true;
        case Qt::Key_Down: arrow = ArrowKey::Down; return true;
        default: return false;
    }
}

// Runs in the member initializer, before QWidget is built, so a null owner throws instead of
// making a parentless frame.
QWidget* RequireOwner(QWidget* owner) {
    if (!owner)
        throw ESizeControlOwner(kNoOwnerMessage);
    return owner;
}

}  // namespace

// The rubber band is a child of the owner, not of the frame, so it uses the same owner coordinates
// as dragRect_ and can show outside the frame's own rectangle.
TSizeControl::TSizeControl(QWidget* owner)
    : QWidget(RequireOwner(owner)), band_(new QRubberBand(QRubberBand::Rectangle, owner)) {
    setObjectName("SizeControl");
    setGeometry(0, 0, 28, 28);
    // No background is drawn, so the target shows through everywhere except the painted border.
    setAttribute(Qt::WA_NoSystemBackground);
    // Tracking delivers moves without a pressed button, which keeps the cursor matched to the
    // handle under it.
    setMouseTracking(true);
    // Strong focus lets the frame receive arrows, Tab and Escape once UpdateVisibility gives it
    // the focus.
    setFocusPolicy(Qt::StrongFocus);
    band_->setObjectName("SizeControlDragRect");
    band_->hide();
    hide();
}

// ---- properties ---------------------------------------------------------------

void TSizeControl::SetEnabled(bool enabled) {
    // The owner is repainted as well, besides the frame being shown or hidden.
    enabled_ = enabled;
    UpdateVisibility();
    Owner()->update();
}

void TSizeControl::SetGridSize(int size) {
    // Invalid sizes and the current size are ignored, so the owner is repainted only on a real
    // change.
    if (!IsValidGridSize(size) || size == gridSize_)
        return;
    gridSize_ = size;
    Owner()->update();
}

QSize TSizeControl::MinimumSize() const {
    // The target's own minimum holds as well: an edge stops where the control would stop it.
    const QSize own = TargetIsControl() ? target_->minimumSize() : QSize();
    // Example: MinWidth 5 with a target whose minimum width is 40 gives 40, so neither a drag nor
    // a key makes a width the control would refuse.
    return QSize(std::max(MinWidth, own.width()), std::max(MinHeight, own.height()));
}

bool TSizeControl::TargetIsControl() const {
    // Only a direct child of the owner counts; null, the owner itself, or a widget nested inside a
    // control is never framed.
    return target_ && target_ != Owner() && target_->parentWidget() == Owner();
}

void TSizeControl::UpdateVisibility() {
    const bool show = enabled_ && TargetIsControl();
    setVisible(show);
    if (show) {
        // Raising keeps the frame above controls made after it; the focus brings it the keys.
        raise();
        setFocus(Qt::OtherFocusReason);
    }
}

void TSizeControl::SetTarget(QWidget* target) {
    // A parentless widget other than the owner is treated as no target.
    if (target && !target->parentWidget() && target != Owner())
        target = nullptr;
    // Re-targeting the same widget, or targeting the frame itself, does nothing and fires no
    // event.
    if (target == target_ || qobject_cast<TSizeControl*>(target))
        return;
    if (!DoTargetChanging(target))
        return;
    ChangeTarget(target);
}

bool TSizeControl::DoTargetChanging(QWidget* newTarget) {
    bool isValid = true;
    // Without a handler every target is accepted.
    if (OnTargetChanging)
        OnTargetChanging(*this, newTarget, isValid);
    return isValid;
}

void TSizeControl::ChangeTarget(QWidget* target) {
    // Hidden first, then FollowTarget shows the frame again only over a control; OnTargetChanged
    // fires for null and for the owner too.
    hide();
    target_ = target;
    FollowTarget();
    if (OnTargetChanged)
        OnTargetChanged(*this, target);
}

void TSizeControl::FollowTarget() {
    if (TargetIsControl())
        setGeometry(target_->geometry());
    UpdateVisibility();
}

// ---- mouse ---------------------------------------------------------------------

QPoint TSizeControl::OwnerPoint(QPoint globalPoint) const {
    // The pointer is kept inside the owner while dragging, as a clipped cursor would be.
    const QPoint point = Owner()->mapFromGlobal(globalPoint);
    // For an empty owner right() is left - 1, so max keeps clamp's upper bound from falling below
    // its lower one.
    const QRect area = Owner()->rect();
    return QPoint(std::clamp(point.x(), area.left(), std::max(area.left(), area.right())),
                  std::clamp(point.y(), area.top(), std::max(area.top(), area.bottom())));
}

void TSizeControl::OwnerPress(QPoint globalPoint, Qt::MouseButton button) {
    if (!(MouseButtons & button) || Dragging())
        return;
    const QPoint point = Owner()->mapFromGlobal(globalPoint);
    // A press on the visible frame is left to the frame's own mousePressEvent.
    if (isVisible() && geometry().contains(point))
        return;
    // ControlAt decides the hit when it is set; a press on nothing or on the rubber band selects
    // the owner, which hides the frame.
    QWidget* control = ControlAt ? ControlAt(point) : Owner()->childAt(point);
    if (!control || control == band_)
        control = Owner();
    if (control == target_ || !DoTargetChanging(control))
        return;
    ChangeTarget(control);
    // ChangeTarget has already laid the frame over the new target, so the hit test uses the press
    // point relative to the new frame; a click on an unselected control thus selects it and starts
    // dragging it in one go.
    if (TargetIsControl() && isVisible())
        StartDrag(SizerHitTest(point.x() - x(), point.y() - y(), width(), height()), globalPoint);
}

void TSizeControl::StartDrag(SizerHit hit, QPoint globalPoint) {
    if (!TargetIsControl())
        return;
    // Inside hits move and edge hits size, except that move-only turns edge hits into a move too;
    // size-only refuses an inside hit outright, so no drag starts.
    if (hit == hitInside || ControlActions == ControlAction::caMoveOnly) {
        if (ControlActions == ControlAction::caSizeOnly)
            return;
        dragMode_ = DragMode::Moving;
    } else {
        dragMode_ = DragMode::Sizing;
    }
    dragHit_ = hit;
    // The start point and rectangle are kept so that each move applies its whole offset to the
    // start, not step by step.
    dragDown_ = OwnerPoint(globalPoint);
    dragStart_ = geometry();
    dragRect_ = dragStart_;
    band_->setGeometry(dragRect_);
    band_->show();
    band_->raise();
}

void TSizeControl::DragMove(QPoint globalPoint) {
    if (!Dragging())
        return;
    // Example: pressed at (100, 50) and now at (130, 45) gives delta (30, -5); moving a rectangle
    // at (10, 10) shows it at (40, 5).
    const QPoint delta = OwnerPoint(globalPoint) - dragDown_;
    if (dragMode_ == DragMode::Moving) {
        dragRect_ = dragStart_.translated(delta);
        band_->setGeometry(dragRect_);
        if (OnMoving)
            OnMoving(*this, dragRect_);
    } else {
        // Sizing goes through SizedRect with the grabbed handle and the minimum size; only the
        // band changes until release.
        dragRect_ = SizedRect(dragStart_, dragHit_, delta, MinimumSize().width(), MinimumSize().height());
        band_->setGeometry(dragRect_);
        if (OnResizing)
            OnResizing(*this, dragRect_);
    }
}

void TSizeControl::DragRelease(QPoint globalPoint) {
    if (!Dragging())
        return;
    // The last point is applied first, so the release position counts.
    DragMove(globalPoint);
    const bool moved = dragMode_ == DragMode::Moving;
    // The drag ends before the target check, so a target that vanished mid-drag still leaves the
    // frame idle and the band hidden.
    dragMode_ = DragMode::Idle;
    band_->hide();
    if (!TargetIsControl())
        return;
    QRect rect = dragRect_;
    // Snapping needs a grid of at least 2 and SnapToGrid; SnapRect is told whether the drag was a
    // move.
    if (gridSize_ >= 2 && SnapToGrid)
        rect = SnapRect(rect, gridSize_, moved, MinimumSize().width(), MinimumSize().height());
    // A move keeps the target's size and only shifts it; a resize sets the whole rectangle.
    if (moved)
        target_->move(rect.topLeft());
    else
        target_->setGeometry(rect);
    FollowTarget();
    // The reported bounds are the target's geometry after it applied its own size limits, not the
    // requested rectangle.
    const QRect bounds = target_->geometry();
    const TSizeControlEvent& done = moved ? OnMoved : OnResized;
    if (done)
        done(*this, bounds);
}

void TSizeControl::mousePressEvent(QMouseEvent* event) {
    if (!(MouseButtons & event->button()) || Dragging())
        return;
    const QPoint local = event->position().toPoint();
    // A press on the frame itself starts a drag from the handle under the pointer, in frame-local
    // coordinates.
    StartDrag(SizerHitTest(local.x(), local.y(), width(), height()), event->globalPosition().toPoint());
}

void TSizeControl::mouseMoveEvent(QMouseEvent* event) {
    if (Dragging())
        DragMove(event->globalPosition().toPoint());
    else
        UpdateCursor(event->position().toPoint());
}

void TSizeControl::mouseReleaseEvent(QMouseEvent* event) { DragRelease(event->globalPosition().toPoint()); }

void TSizeControl::UpdateCursor(QPoint localPoint) {
    const SizerHit hit = SizerHitTest(localPoint.x(), localPoint.y(), width(), height());
    // Move-only and inside points show the move cursor; a size-only frame shows a plain arrow
    // inside, where it cannot move.
    if (ControlActions == ControlAction::caMoveOnly || hit == hitInside)
        setCursor(ControlActions == ControlAction::caSizeOnly ? Qt::ArrowCursor : Qt::SizeAllCursor);
    else
        setCursor(CursorFor(hit));
}

void TSizeControl::contextMenuEvent(QContextMenuEvent* event) {
    // No menu opens during a drag.
    if (PopupMenu && !Dragging())
        PopupMenu->popup(event->globalPos());
}

// ---- keyboard ------------------------------------------------------------------

bool TSizeControl::event(QEvent* event) {
    // Tab belongs to the frame, not to the window's focus chain.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Tab is eaten even with AllowTab off, so focus never leaves the frame through it;
            // Backtab or Tab with Shift both walk backwards.
            if (AllowTab && !Dragging())
                TabToNext(key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::event(event);
}

void TSizeControl::keyPressEvent(QKeyEvent* event) {
    if (Dragging())
        return;
    if (event->key() == Qt::Key_Escape) {
        // Escape is consumed either way; it climbs to the parent only when AllowTab is on.
        if (AllowTab)
            EscapeToParent();
        return;
    }
    // Keys other than the arrows go on to QWidget.
    if (!MoveByKey(event->key(), event->modifiers().testFlag(Qt::ShiftModifier)))
        QWidget::keyPressEvent(event);
}

void TSizeControl::keyReleaseEvent(QKeyEvent* event) {
    ArrowKey arrow{};
    // A held key repeats its release too; the geometry is stored once per press.
    if (Dragging() || event->isAutoRepeat() || !ArrowKeyOf(event->key(), arrow) || !TargetIsControl()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // Shift chooses resizing, and the action mode overrides it as in MoveByKey, so the done event
    // matches the changing events sent while the key was held.
    bool resize = event->modifiers().testFlag(Qt::ShiftModifier);
    if (ControlActions == ControlAction::caMoveOnly)
        resize = false;
    else if (ControlActions == ControlAction::caSizeOnly)
        resize = true;
    const TSizeControlEvent& done = resize ? OnResized : OnMoved;
    if (done)
        done(*this, geometry());
}

bool TSizeControl::MoveByKey(int key, bool shift) {
    ArrowKey arrow{};
    if (!ArrowKeyOf(key, arrow))
        return false;
    // Arrows are consumed even without a control target, so they do nothing rather than reach
    // QWidget.
    if (!TargetIsControl())
        return true;
    if (ControlActions == ControlAction::caMoveOnly)
        shift = false;
    else if (ControlActions == ControlAction::caSizeOnly)
        shift = true;
    // ArrowKeyRect computes the step from the current geometry; unlike a mouse drag, the target
    // changes at once.
    const QRect rect = ArrowKeyRect(target_->geometry(), arrow, shift, MinimumSize().width(), MinimumSize().height());
    target_->setGeometry(rect);
    FollowTarget();
    // Only the changing event fires here; the done event comes from keyReleaseEvent.
    const TSizeControlEvent& changing = shift ? OnResizing : OnMoving;
    if (changing)
        changing(*this, geometry());
    return true;
}

void TSizeControl::TabToNext(bool backwards) {
    std::vector<QWidget*> order;
    // TabOrder gives the order when it is set; otherwise the owner's direct children are walked as
    // findChildren returns them.
    if (TabOrder) {
        order = TabOrder();
    } else {
        for (QWidget* child : Owner()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            order.push_back(child);
    }
    std::vector<QWidget*> candidates;
    // The frame, the band, null entries and hidden widgets are skipped.
    for (QWidget* control : order)
        if (control && control != this && control != band_ && !control->isHidden())
            candidates.push_back(control);
    if (candidates.empty())
        return;
    const auto count = static_cast<int>(candidates.size());
    const auto found = std::find(candidates.begin(), candidates.end(), target_.data());
    // Without a current target among the candidates the start index sits just outside the list, so
    // the first step lands on the first entry, or on the last when going backwards.
    int index = found == candidates.end() ? (backwards ? count : -1)
                                          : static_cast<int>(found - candidates.begin());
    for (int step = 0; step < count; ++step) {
        // The double modulo wraps negatives: with 3 candidates, backwards from index 0 gives ((-1
        // % 3) + 3) % 3 = 2, and forwards from 2 gives 0.
        index = ((backwards ? index - 1 : index + 1) % count + count) % count;
        QWidget* next = candidates[static_cast<std::size_t>(index)];
        // Coming round to the current target means every other candidate was refused, and the walk
        // stops.
        if (next == target_)
            return;
        // A refused candidate is skipped and the walk tries the next one.
        if (DoTargetChanging(next)) {
            ChangeTarget(next);
            return;
        }
    }
}

void TSizeControl::EscapeToParent() {
    if (!target_)
        return;
    // For a control the parent is the owner, which hides the frame.
    QWidget* parent = target_->parentWidget();
    if (parent && DoTargetChanging(parent))
        ChangeTarget(parent);
}

// ---- painting ------------------------------------------------------------------

void TSizeControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Insetting by half the pen keeps the whole 4-pixel stroke inside the widget.
    const QRect frame = rect().adjusted(kPenWidth / 2, kPenWidth / 2, -kPenWidth / 2, -kPenWidth / 2);
    // Unless the frame is size-only, the whole border is drawn in Color.
    if (ControlActions != ControlAction::caSizeOnly) {
        painter.setPen(QPen(Color, kPenWidth));
        painter.drawRect(frame);
        return;
    }
    // Size-only draws the bottom and right edges in Color and the top and left edges in the
    // palette's dark shade.
    painter.setPen(QPen(Color, kPenWidth));
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomRight());
    painter.setPen(QPen(palette().color(QPalette::Dark), kPenWidth));
    painter.drawLine(frame.topLeft(), frame.topRight());
    painter.drawLine(frame.topLeft(), frame.bottomLeft());
}

}  // namespace qs
