// The designer's surface, its frame and its name list; adding, removing,
// loading and saving controls. The property pages live in
// InterfaceDesignerProperties.cpp.
#include "editor/InterfaceDesigner.h"

#include "editor/InterfaceDesignerDialog.h"
#include "editor/ScriptEditor.h"
#include "engine/ProgramState.h"
#include "engine/UiHost.h"
#include "platform/LastError.h"
#include "platform/Profile.h"
#include "platform/QSException.h"
#include "platform/Text.h"
#include "services/ScriptAttachments.h"
#include "widgets/QtText.h"

#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

#include <algorithm>

namespace qs {

namespace {

// Pixels added past the larger of the surface's minimum and the viewport when growing: with a 500
// px minimum width and a 600 px viewport, GrowHorizontal asks for 640.
constexpr int kGrowStep = 40;
// Guide lines are this many pixels thick and start right at the guide size, so they lie just
// outside the followed panel's area.
constexpr int kGuideThickness = 3;
const QColor kGridDotColor(0x80, 0x80, 0x80);
const QColor kFrameColor(0xA6, 0xCA, 0xF0);  // sky blue
const QColor kGuideColor(0xC0, 0xC0, 0xC0);  // silver

// Gives "nil" for a null widget; used in debug lines and in TargetChanging's SubLabel test.
std::string NameOf(const QWidget* widget) {
    return widget ? FromQString(widget->objectName(), TextForm::Utf8) : std::string("nil");
}

// The only four event types DesignEvent forwards to the frame; wheel, enter, key and other events
// from controls are dropped.
bool IsMouseEvent(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
           type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
}

}  // namespace

/// The panel the controls stand on: it draws the grid and hands presses on
/// empty space to the frame.
class DesignerSurface : public QWidget {
public:
    // Holds references to the designer's frame_ and gridMenu_ members rather than their values,
    // because the surface is built in BuildPage before either exists; later assignments, including
    // the destructor's nulling, are seen here.
    explicit DesignerSurface(TSizeControl*& frame, QMenu*& menu) : frame_(frame), menu_(menu) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        // No dots without a frame or with grid 0 (disabled); the grid < 1 test also keeps the
        // modulo below from dividing by zero.
        const int grid = frame_ ? frame_->GridSize() : 0;
        if (grid < 1)
            return;
        QPainter painter(this);
        painter.setPen(kGridDotColor);
        // Only the exposed part, so a surface stretched by a far-off control stays cheap.
        const QRect area = event->rect();
        // Rounds the exposed rect down to a grid multiple so dots line up however the rect falls:
        // left 47 with grid 10 gives firstX 40.
        const int firstX = area.left() - area.left() % grid;
        const int firstY = area.top() - area.top() % grid;
        // One polygon per row, cleared and reused, so each row is a single drawPoints call.
        QPolygon row;
        for (int y = firstY; y <= area.bottom(); y += grid) {
            row.clear();
            for (int x = firstX; x <= area.right(); x += grid)
                row << QPoint(x, y);
            painter.drawPoints(row);
        }
    }
    // Presses on empty surface go to the frame in global coordinates, the same form DesignEvent
    // uses for presses on controls.
    void mousePressEvent(QMouseEvent* event) override {
        if (frame_)
            frame_->OwnerPress(event->globalPosition().toPoint(), event->button());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (frame_)
            frame_->DragMove(event->globalPosition().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (frame_)
            frame_->DragRelease(event->globalPosition().toPoint());
    }
    // A right click on empty surface opens the grid menu.
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (menu_)
            menu_->popup(event->globalPos());
    }

private:
    TSizeControl*& frame_;
    QMenu*& menu_;
};

// Order matters: BuildPage makes surface_, which the manager and frame need as their parent; the
// frame's grid is set to 0 before the menu exists, and an invalid stored grid size falls back to
// 0.
InterfaceDesigner::InterfaceDesigner(TPluginEdit& editor, ProgramState& state, UiHost& ui, int gridSize)
    : editor_(editor), state_(state), ui_(ui), logger_(GetRootLogger(), "ScriptEditor") {
    BuildPage();
    manager_ = std::make_unique<TInterfaceComponentManager>(surface_, true, state_, ui_);
    frame_ = new TSizeControl(surface_);
    frame_->Color = kFrameColor;
    frame_->SetGridSize(0);
    BuildGridMenu();
    frame_->PopupMenu = gridMenu_;
    SetGrid(IsValidGridSize(gridSize) ? gridSize : 0);
    WireFrame();
    WireManager();
    ShowComponentProperties();

    // Loading runs under Guard so its errors are shown here; saving is not guarded, so the
    // EInOutError from ThrowNotSaved reaches whoever called the hook.
    editor_.hooks.onInterfaceLoad = [this] { Guard([this] { InterfaceLoad(); }); };
    editor_.hooks.onInterfaceSave = [this] { InterfaceSave(); };
    editor_.hooks.onDisableDesignerFrame = [this] { DisableFrame(); };
}

// Clears every hook and frame callback, and the manager's design handler, before the manager goes,
// so late events from surviving widgets reach no freed state.
InterfaceDesigner::~InterfaceDesigner() {
    // The widgets outlive the designer a little (the editor's widget tree goes
    // after it): nothing may call back into it from now on.
    if (guidePanel_)
        guidePanel_->removeEventFilter(this);
    editor_.hooks.onInterfaceLoad = nullptr;
    editor_.hooks.onInterfaceSave = nullptr;
    editor_.hooks.onDisableDesignerFrame = nullptr;
    // One chained assignment empties all four move and resize callbacks.
    frame_->OnMoving = frame_->OnResizing = frame_->OnMoved = frame_->OnResized = nullptr;
    frame_->OnTargetChanged = nullptr;
    frame_->OnTargetChanging = nullptr;
    frame_->ControlAt = nullptr;
    frame_->TabOrder = nullptr;
    frame_->SetTarget(nullptr);
    manager_->SetDesignEventHandler(nullptr);
    manager_.reset();
    QObject::disconnect(cbComponents_, nullptr, this, nullptr);
    frame_ = nullptr;
    gridMenu_ = nullptr;
}

// ---- the page ---------------------------------------------------------------------

void InterfaceDesigner::BuildPage() {
    // The editor's scroll box loses its old widget, which is deleted, and gets the surface
    // instead.
    scroll_ = editor_.InterfaceScrollBox();
    surface_ = new DesignerSurface(frame_, gridMenu_);
    surface_->setObjectName("scrInterfaceEditSurface");
    delete scroll_->takeWidget();
    scroll_->setWidget(surface_);
    // Resizable so the surface fills the viewport; its minimum size from UpdateScrollRanges is
    // what makes the scroll bars appear.
    scroll_->setWidgetResizable(true);

    // Both guide lines start hidden and let mouse events through, so clicks under them still reach
    // the surface or a control.
    for (QFrame** guide : {&bottomLine_, &rightLine_}) {
        *guide = new QFrame(surface_);
        (*guide)->setAutoFillBackground(true);
        QPalette palette = (*guide)->palette();
        palette.setColor(QPalette::Window, kGuideColor);
        (*guide)->setPalette(palette);
        (*guide)->setAttribute(Qt::WA_TransparentForMouseEvents);
        (*guide)->hide();
    }
    bottomLine_->setObjectName("_ScrollBottomLine");
    rightLine_->setObjectName("_ScrollRightLine");

    // The scroll box's place in the page layout goes to a new body panel that holds the scroll box
    // and the tool panel side by side; the layout item replaceWidget hands back is deleted.
    QWidget* page = editor_.Page(EditorTab::Interface);
    auto* body = new QWidget(page);
    body->setObjectName("pnlInterfaceDesigner");
    delete page->layout()->replaceWidget(scroll_, body);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the scroll box all spare width.
    row->addWidget(scroll_, 1);
    row->addWidget(BuildToolPanel());
}

void InterfaceDesigner::BuildGridMenu() {
    gridMenu_ = new QMenu(surface_);
    gridMenu_->setObjectName("mnuInterfaceGrid");
    auto* group = new QActionGroup(gridMenu_);
    // Each tag is the grid size in pixels, 0 meaning no grid.
    const std::pair<const char*, int> items[] = {{"&Disable Grid", 0}, {"Grid 5px", 5}, {"Grid 10px", 10}, {"Grid 20px", 20}};
    for (const auto& [text, tag] : items) {
        QAction* action = gridMenu_->addAction(QString::fromUtf8(text));
        action->setCheckable(true);
        action->setData(tag);
        group->addAction(action);
        // tag is copied into the lambda explicitly, since structured bindings cannot be captured
        // directly before C++20.
        connect(action, &QAction::triggered, this, [this, tag = tag] { SetGrid(tag); });
    }
    // Checks are set just before showing, so the menu matches the grid even when SetGrid was
    // called from elsewhere.
    connect(gridMenu_, &QMenu::aboutToShow, this, [this] {
        const int tag = GridMenuTag(GridSize());
        for (QAction* action : gridMenu_->actions())
            action->setChecked(action->data().toInt() == tag);
    });
}

// Invalid sizes leave the current grid alone; snapping is on only for a nonzero grid, and the
// surface repaints to draw or drop the dots.
void InterfaceDesigner::SetGrid(int size) {
    if (!IsValidGridSize(size))
        return;
    frame_->SetGridSize(size);
    frame_->SnapToGrid = size > 0;
    surface_->update();
}

int InterfaceDesigner::GridSize() const { return frame_->GridSize(); }

// The guides are direct children of the surface, so when shown they count in UpdateScrollRanges
// and keep the surface at least guide size plus thickness.
void InterfaceDesigner::SetGuideSize(QSize size) {
    guideSize_ = size;
    PlaceGuides();
    UpdateScrollRanges();
}

// Moves the resize filter to the new panel; a null panel gives an empty size, which hides the
// guides.
void InterfaceDesigner::FollowGuidePanel(QWidget* panel) {
    if (guidePanel_)
        guidePanel_->removeEventFilter(this);
    guidePanel_ = panel;
    if (panel)
        panel->installEventFilter(this);
    SetGuideSize(panel ? panel->size() : QSize());
}

// Only resizes of the followed panel are acted on; the event still goes on to its target.
bool InterfaceDesigner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == guidePanel_ && event->type() == QEvent::Resize)
        SetGuideSize(static_cast<QResizeEvent*>(event)->size());
    return QObject::eventFilter(watched, event);
}

void InterfaceDesigner::PlaceGuides() {
    // Shown only when both sides are positive. For 400x300 the bottom line runs from (0,300) with
    // width 403, covering the corner, and the right line from (400,0) with height 300.
    const bool shown = guideSize_.width() > 0 && guideSize_.height() > 0;
    bottomLine_->setVisible(shown);
    rightLine_->setVisible(shown);
    if (!shown)
        return;
    bottomLine_->setGeometry(0, guideSize_.height(), guideSize_.width() + kGuideThickness, kGuideThickness);
    rightLine_->setGeometry(guideSize_.width(), 0, kGuideThickness, guideSize_.height());
    // Lowered so controls placed over the guides stay clickable and visible.
    bottomLine_->lower();
    rightLine_->lower();
}

// The minimum size is the far edge of every visible direct child, leaving out the frame and its
// drag rect, or the grown size if larger: a control at x 500 width 120 gives 620, and a grown
// width of 640 wins.
void InterfaceDesigner::UpdateScrollRanges() {
    int right = 0;
    int bottom = 0;
    for (const QWidget* child : surface_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isHidden() || child == frame_ || child->objectName() == "SizeControlDragRect")
            continue;
        const QRect bounds = child->geometry();
        right = std::max(right, bounds.x() + bounds.width());
        bottom = std::max(bottom, bounds.y() + bounds.height());
    }
    surface_->setMinimumSize(std::max(right, grown_.width()), std::max(bottom, grown_.height()));
}

// sendPostedEvents handles the pending layout request at once, so the scroll bar maximum already
// reflects the new width when it is set to the end.
void InterfaceDesigner::GrowHorizontal() {
    const int width = std::max(surface_->minimumWidth(), scroll_->viewport()->width()) + kGrowStep;
    grown_.setWidth(width);
    UpdateScrollRanges();
    QCoreApplication::sendPostedEvents(surface_, QEvent::LayoutRequest);
    scroll_->horizontalScrollBar()->setValue(scroll_->horizontalScrollBar()->maximum());
}

void InterfaceDesigner::GrowVertical() {
    const int height = std::max(surface_->minimumHeight(), scroll_->viewport()->height()) + kGrowStep;
    grown_.setHeight(height);
    UpdateScrollRanges();
    QCoreApplication::sendPostedEvents(surface_, QEvent::LayoutRequest);
    scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->maximum());
}

// ---- the frame ---------------------------------------------------------------------

void InterfaceDesigner::WireFrame() {
    // Moves and resizes run under Guard; target changes and the lookups do not.
    frame_->OnTargetChanging = [this](TSizeControl&, QWidget* target, bool& isValid) {
        TargetChanging(target, isValid);
    };
    frame_->OnTargetChanged = [this](TSizeControl&, QWidget* target) { TargetChanged(target); };
    frame_->OnMoved = [this](TSizeControl&, const QRect& rect) { Guard([&] { Moved(rect); }); };
    frame_->OnResized = [this](TSizeControl&, const QRect& rect) { Guard([&] { Resized(rect); }); };
    frame_->ControlAt = [this](QPoint point) { return ControlAt(point); };
    frame_->TabOrder = [this] { return TabOrder(); };
}

void InterfaceDesigner::WireManager() {
    manager_->SetDesignEventHandler(
        [this](TComponentData& data, QWidget* receiver, QEvent* event) { DesignEvent(data, receiver, event); });
}

// Mouse events from controls reach here through the manager and are fed to the frame just like
// presses on empty surface.
void InterfaceDesigner::DesignEvent(TComponentData&, QWidget*, QEvent* event) {
    if (!IsMouseEvent(event->type()))
        return;
    // The control that got the press keeps the mouse until it is let go, so
    // a drag that began on it arrives here too.
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        // A double click is handled as a press.
        case QEvent::MouseButtonDblClick: frame_->OwnerPress(global, mouse->button()); break;
        case QEvent::MouseMove: frame_->DragMove(global); break;
        // After IsMouseEvent only a release is left for the default branch.
        default: frame_->DragRelease(global); break;
    }
}

// Returns null on empty surface, where childAt finds nothing.
QWidget* InterfaceDesigner::ControlAt(QPoint surfacePoint) const {
    // A part of a control (the box of a check box, the edit of a file box)
    // stands for the whole control.
    QWidget* widget = surface_->childAt(surfacePoint);
    while (widget && widget->parentWidget() != surface_)
        widget = widget->parentWidget();
    return widget;
}

// Tab order is the manager's item order, skipping items that have no control.
std::vector<QWidget*> InterfaceDesigner::TabOrder() const {
    std::vector<QWidget*> order;
    for (std::size_t i = 0; i < manager_->Count(); ++i)
        if (QWidget* control = manager_->Items(i).Control)
            order.push_back(control);
    return order;
}

// The surface is always a valid target and means no selection; anything else must be a direct
// child, not named SubLabel in any ASCII case, and an IInterfaceComponent, which rules out the
// guide lines.
void InterfaceDesigner::TargetChanging(QWidget* target, bool& isValid) {
    logger_.Debug("Target changing: " + NameOf(target));
    if (target == surface_) {
        isValid = true;
        return;
    }
    isValid = target && target->parentWidget() == surface_ && !SameTextAscii(NameOf(target), "SubLabel") &&
              dynamic_cast<IInterfaceComponent*>(target) != nullptr;
}

void InterfaceDesigner::TargetChanged(QWidget* target) {
    logger_.Debug("Selection changed: " + NameOf(target));
    // Null or the surface gives no selection and hides the frame.
    auto* component = target && target != surface_ ? dynamic_cast<IInterfaceComponent*>(target) : nullptr;
    selected_ = component ? component->GetData() : nullptr;
    if (!selected_)
        frame_->hide();
    // With nothing selected the name list is cleared, except in Open mode, where it keeps its
    // current entry.
    if (selected_)
        cbComponents_->setCurrentIndex(manager_->IndexOf(selected_));
    else if (state_.Mode != AppMode::Open)
        cbComponents_->setCurrentIndex(-1);
    // remaking_ is set by RemakeControl so reattaching the frame does not rebuild the property
    // pages.
    if (!remaking_)
        ShowComponentProperties();
}

// Only position is stored here; size changes come through Resized and the manager.
void InterfaceDesigner::Moved(const QRect& rect) {
    // A click that did not move anything leaves the line as it is.
    if (!selected_ || (selected_->Left == rect.x() && selected_->Top == rect.y()))
        return;
    selected_->Left = rect.x();
    selected_->Top = rect.y();
    selected_->MarkDirty();
    UpdateScrollRanges();
}

void InterfaceDesigner::Resized(const QRect& rect) {
    if (!selected_ || (selected_->Left == rect.x() && selected_->Top == rect.y() && selected_->Width == rect.width() &&
                       selected_->Height == rect.height()))
        return;
    // The manager sets the bounds, then the frame is placed again around the control.
    manager_->SetBounds(*selected_, rect);
    frame_->FollowTarget();
    UpdateScrollRanges();
}

// ---- selection -----------------------------------------------------------------------

void InterfaceDesigner::Select(TComponentData* data) {
    // No data or no control selects the surface, that is, clears the selection.
    QWidget* control = data ? data->Control : nullptr;
    if (!control) {
        frame_->SetTarget(surface_);
        return;
    }
    // When the frame already holds this control, TargetChanged is called directly and the frame
    // re-follows it, so the name list and properties are refreshed as on a change.
    if (frame_->Target() == control) {
        TargetChanged(control);
        frame_->FollowTarget();
        return;
    }
    frame_->SetTarget(control);
}

void InterfaceDesigner::SelectByName(const std::string& name) { Select(manager_->FindData(name)); }

void InterfaceDesigner::FillNameList() {
    // Signals are blocked so clearing and refilling does not fire the selection handler.
    const QSignalBlocker block(cbComponents_);
    cbComponents_->clear();
    for (std::size_t i = 0; i < manager_->Count(); ++i)
        cbComponents_->addItem(ToText(manager_->Items(i).Name));
    cbComponents_->setCurrentIndex(selected_ ? manager_->IndexOf(selected_) : -1);
}

// ---- loading and saving ------------------------------------------------------------------

void InterfaceDesigner::InterfaceLoad() {
    // The frame goes to the surface and grown_ is reset before loading, so no frame rests on a
    // control about to be freed and no earlier growth carries over.
    const std::string& script = editor_.ScriptFile();
    logger_.Debug("Loading script interface " + script);
    ui_.PumpMessages();
    frame_->SetTarget(surface_);
    selected_ = nullptr;
    grown_ = QSize();
    manager_->LoadFromFile(script);
    RefreshDesigner(true);
    FillNameList();
    // Undoes DisableFrame.
    frame_->SetEnabled(true);
    ShowComponentProperties();
}

void InterfaceDesigner::InterfaceSave() {
    logger_.Debug("Saving script interface");
    if (!manager_->Save())
        ThrowNotSaved();
}

// The user is told, and the designer keeps the changes to save again.
void InterfaceDesigner::ThrowNotSaved() const {
    // The error code is taken first, before building the message can change it.
    const unsigned code = GetLastError();
    throw EInOutError("Cannot write " + editor_.ScriptFile() + ": " + SysErrorMessage(code), code);
}

void InterfaceDesigner::DisableFrame() { frame_->SetEnabled(false); }

// The frame leaves any control before controls are freed; raise keeps it above the newly made
// controls.
void InterfaceDesigner::RefreshDesigner(bool rebuild) {
    frame_->SetTarget(surface_);
    if (rebuild) {
        manager_->FreeControls();
        manager_->CreateControls(true);
    }
    frame_->raise();
    UpdateScrollRanges();
}

void InterfaceDesigner::RemakeControl(TComponentData& data) {
    // Noted before FreeControl, since data.Control changes afterwards.
    const bool framed = frame_->Target() && frame_->Target() == data.Control;
    data.FreeControl();
    manager_->CreateControls(false);
    // Making the control counts as showing the line as it stands; it still
    // has to be written.
    data.MarkDirty();
    frame_->raise();
    // The frame returns to the remade control with remaking_ set, so TargetChanged skips the
    // property refresh.
    if (framed && data.Control) {
        remaking_ = true;
        frame_->SetTarget(data.Control);
        remaking_ = false;
    }
}

// ---- adding and removing ------------------------------------------------------------------

void InterfaceDesigner::AddComponent() {
    // Without a script there is nowhere to write a control, so nothing happens.
    Guard([this] {
        if (editor_.ScriptFile().empty())
            return;
        TNewObjectDialog dialog(editor_.window());
        if (dialog.exec() == QDialog::Accepted)
            AddComponentOfType(dialog.ChosenType());
    });
}

// Returns false when there is no script or the type yields no line; the name is the type's prefix
// made unique among current names.
bool InterfaceDesigner::AddComponentOfType(std::int32_t type) {
    const std::string& script = editor_.ScriptFile();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < manager_->Count(); ++i)
        names.push_back(manager_->Items(i).Name);
    const std::string name = MakeUniqueComponentName(ComponentPrefix(type), names);
    const std::string line = NewComponentLine(type, name);
    if (script.empty() || line.empty())
        return false;

    // Scroll positions are kept because rebuilding the controls may move the view; they are
    // restored at the end.
    const int horizontal = scroll_->horizontalScrollBar()->value();
    const int vertical = scroll_->verticalScrollBar()->value();
    frame_->SetTarget(surface_);
    const std::size_t index = manager_->Add(name, line, false);
    // The template's line goes in as it stands; the other changed lines follow.
    if (!WritePrivateProfileString(script, manager_->InterfaceSection(), name, line))
        manager_->Items(index).MarkDirty();
    // A failed save is reported but not thrown; the new control stays in the designer.
    if (!manager_->Save())
        ui_.ShowError("Cannot write " + script + ": " + LastErrorText());
    RefreshDesigner(true);
    FillNameList();
    Select(&manager_->Items(index));
    scroll_->horizontalScrollBar()->setValue(horizontal);
    scroll_->verticalScrollBar()->setValue(vertical);
    return true;
}

void InterfaceDesigner::RemoveComponent() {
    Guard([this] {
        if (!selected_)
            return;
        const std::string& script = editor_.ScriptFile();
        // Kept because selected_ is cleared before the manager removes the item.
        TComponentData* doomed = selected_;
        logger_.Debug("Deleting interface control " + doomed->Name);
        frame_->hide();
        // The attached image or rich-edit file is deleted only when the caption is not "none", is
        // a plain attachment name and the file exists.
        if ((doomed->ControlType == ctImage || doomed->ControlType == ctRichEdit) &&
            !SameTextAscii(doomed->Caption, "none") && IsPlainAttachmentName(doomed->Caption) &&
            AttachedFileExists(script, kInterfaceAttachmentFolder, doomed->Caption))
            DeleteAttachedFile(script, kInterfaceAttachmentFolder, doomed->Caption);
        // A control that stays in the script stays in the designer.
        if (!DeletePrivateProfileKey(script, manager_->InterfaceSection(), doomed->Name))
            ThrowNotSaved();

        // Taken before removal; afterwards the item now at that index is selected, or the last
        // one: removing index 4 of 5 leaves 4 and selects index 3.
        const int index = manager_->IndexOf(doomed);
        frame_->SetTarget(surface_);
        selected_ = nullptr;
        manager_->Remove(doomed);
        FillNameList();
        const int count = static_cast<int>(manager_->Count());
        if (count > 0)
            Select(&manager_->Items(static_cast<std::size_t>(std::min(index, count - 1))));
        else
            ShowComponentProperties();
        UpdateScrollRanges();
    });
}

// ---- helpers ---------------------------------------------------------------------------------

// Each field is read in the form of the whole file, the form FromText writes it back in.
QString InterfaceDesigner::ToText(const std::string& bytes) const { return ToQString(bytes, manager_->Form()); }

std::string InterfaceDesigner::FromText(const QString& text) const { return FromQString(text, manager_->Form()); }

// Only std::exception is caught, logged and shown; other exceptions pass on to the caller.
void InterfaceDesigner::Guard(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        logger_.ErrorException("Interface designer action failed", e);
        ui_.ShowError(e.what());
    }
}

}  // namespace qs
