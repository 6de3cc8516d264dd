/*
 * Loads a script's interface section into a list of owned component records, builds a Qt control
 * for each record on a parent panel, and writes changed records back into the script file.
 * LoadFromFile picks the section with InterfaceSectionsOf, detects the file's text encoding and
 * parses every line; CreateControls then makes the widgets, shifts them down for labels that stick
 * out above the panel and raises input controls over background ones. SetDirty and the records'
 * Changed flags decide what Save writes. In design mode one shared event filter swallows input on
 * every control and its inner widgets and hands it, with the owning record, to the designer's
 * handler. Engine notifications touch records only when the named script is the one loaded here.
 */
#include "widgets/InterfaceManager.h"

#include "engine/ProgramState.h"
#include "engine/UiHost.h"
#include "engine/VariablesManager.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Numbers.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "services/ScriptAttachments.h"
#include "services/ScriptIniFile.h"
#include "widgets/WebLabel.h"

#include <QDesktopServices>
#include <QEvent>
#include <QUrl>

#include <algorithm>
#include <filesystem>

namespace qs {

namespace {

// Section name used when the script's [Main] section has no Interface key.
constexpr std::string_view kDefaultInterfaceSection = "Interface";
// Language name that, like an empty name, selects the plain interface section (compared with
// SameTextAnsi).
constexpr std::string_view kDefaultLanguage = "_default";

// Only these event types are kept from controls in design mode; paint, resize and every other
// event still reach them, so they keep drawing normally.
bool IsInputEvent(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Example: with [Main] Interface=Form and language German, language is Form-German, and inEffect
// is Form-German only if that section exists in the file, otherwise Form.
InterfaceSections InterfaceSectionsOf(std::string_view scriptFile, std::string_view languageName) {
    InterfaceSections sections;
    sections.script = IniRead(scriptFile, "Main", "Interface", kDefaultInterfaceSection);
    if (languageName.empty() || SameTextAnsi(languageName, kDefaultLanguage))
        sections.language = sections.script;
    else
        sections.language = sections.script + "-" + std::string(languageName);
    sections.inEffect = SectionExists(scriptFile, sections.language) ? sections.language : sections.script;
    return sections;
}

/// Keeps input away from the controls in design mode and hands it to the designer.
class TInterfaceComponentManager::DesignFilter : public QObject {
public:
    explicit DesignFilter(TInterfaceComponentManager& manager) : manager_(manager) {}

    // Returning true consumes the input event even when the watched object is not a widget, so no
    // watched object ever receives input in design mode.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!IsInputEvent(event->type()))
            return false;
        if (auto* widget = qobject_cast<QWidget*>(watched))
            manager_.ForwardDesignEvent(widget, event);
        return true;
    }

private:
    TInterfaceComponentManager& manager_;
};

// Holds references to state and ui, so both must outlive the manager; the design filter is built
// in both modes but is only installed by WatchInDesignMode.
TInterfaceComponentManager::TInterfaceComponentManager(QWidget* parentControl, bool designMode, ProgramState& state,
                                                       UiHost& ui)
    : parent_(parentControl),
      designMode_(designMode),
      state_(state),
      ui_(ui),
      logger_(GetRootLogger(), "InterfaceComponents"),
      designFilter_(std::make_unique<DesignFilter>(*this)) {}

// Clear runs in the body, so the records are destroyed while designFilter_ and the handlers still
// exist; member destruction alone would destroy designFilter_ first, as it is declared last.
TInterfaceComponentManager::~TInterfaceComponentManager() { Clear(); }

// Leaves topReserve_, scriptFile_ and sections_ as they are; LoadFromFile sets the latter two
// again right after clearing.
void TInterfaceComponentManager::Clear() {
    items_.clear();
    changed_ = false;
}

// ---- loading and saving -------------------------------------------------------------

void TInterfaceComponentManager::LoadFromFile(const std::string& scriptFile) {
    Clear();
    scriptFile_ = scriptFile;
    sections_ = InterfaceSectionsOf(scriptFile, state_.LanguageName);
    // Only a run-mode manager publishes its section names, so a design-mode manager leaves the
    // values of the running interface alone.
    if (!designMode_) {
        state_.ScriptInterfaceSection = sections_.script;
        state_.LanguageInterfaceSection = sections_.language;
        state_.InterfaceSection = sections_.inEffect;
    }
    // An unreadable file yields empty bytes, which TextFormOf treats as ANSI.
    form_ = TextFormOf(ReadFileBytes(scriptFile).value_or(std::string()));

    TVariablesManager interfaceVars("InterfaceVars");
    interfaceVars.LoadSection(scriptFile, sections_.inEffect, lmAll);
    // A line whose parsing throws is logged and skipped; the following lines still load.
    for (const auto& [name, value] : interfaceVars.Rows()) {
        try {
            AddData(std::make_unique<TComponentData>(this, name, value));
        } catch (const EInvalidInterfaceValueException& e) {
            logger_.Error(e.what());
        }
    }
}

bool TInterfaceComponentManager::Save() {
    // Nothing dirty, or no file loaded: success without writing anything.
    if (!changed_ || scriptFile_.empty())
        return true;
    // The first failure's code is kept because later writes and LastErrorText can overwrite the
    // thread's last error; SetLastError restores it before returning false.
    unsigned firstError = ERROR_SUCCESS;
    bool allWritten = true;
    for (const auto& item : items_) {
        if (!item->Changed)
            continue;
        // BuildValue rebuilds the line's text from the record's fields before it is written;
        // records without Changed are not written at all.
        item->BuildValue();
        logger_.Trace("Saving interface: " + item->Name + " = " + item->Value);
        if (!WritePrivateProfileString(scriptFile_, sections_.inEffect, item->Name, item->Value)) {
            // The script stays dirty, so the next save tries again.
            if (allWritten)
                firstError = GetLastError();
            allWritten = false;
            logger_.Error("Interface line not saved: " + item->Name + ": " + LastErrorText());
        }
    }
    if (allWritten)
        changed_ = false;
    else
        SetLastError(firstError);
    return allWritten;
}

// Logs only on the change from clean to dirty, so repeated calls stay quiet.
void TInterfaceComponentManager::SetDirty() {
    if (changed_)
        return;
    changed_ = true;
    logger_.Debug("Script is dirty: " + scriptFile_);
}

// ---- controls -----------------------------------------------------------------------------

void TInterfaceComponentManager::CreateControls(bool recreate) {
    // Without a parent panel no control can be made, and the records are left untouched.
    if (!parent_)
        return;
    // Updates stay off while controls are made, moved and raised, so the panel repaints once at
    // the end instead of after each step.
    parent_->setUpdatesEnabled(false);
    for (const auto& item : items_) {
        TComponentData& data = *item;
        // Without recreate an existing control is kept as it is; with recreate it is freed and
        // built again.
        if (data.Control) {
            if (!recreate)
                continue;
            data.FreeControl();
        }
        logger_.Trace("Creating controls");
        QWidget* control = CreateInterfaceControl(parent_, data);
        // Runs whether or not a control was made, so an unsupported record is also left unchanged.
        data.ClearChanged();
        if (!control) {
            logger_.Error("Unsupported interface element type: " + IntToStr(data.ControlType));
            continue;
        }
        if (designMode_)
            WatchInDesignMode(control);
        // Hidden records still show in design mode so they can be selected and edited.
        control->setVisible(data.Visible || designMode_);
    }
    // Labels are kept inside before stacking; both run on every call, also for controls that were
    // kept.
    KeepLabelsInside();
    StackControls();
    parent_->setUpdatesEnabled(true);
    parent_->update();
}

void TInterfaceComponentManager::KeepLabelsInside() {
    // The designer shows lines at their stored positions, so topReserve_ stays 0 there.
    if (designMode_)
        return;
    int needed = 0;
    // needed is never below 0. Example: topReserve_ 0 and a sub label at y -14 give needed 14, so
    // every control moves down 14 and topReserve_ becomes 14; if that label moves with its edit, a
    // later call finds it at 0, needed stays 14 and the shift is 0.
    for (const auto& item : items_)
        if (auto* edit = dynamic_cast<TInterfaceLabeledEdit*>(item->Control); edit && edit->SubLabel())
            needed = std::max(needed, topReserve_ - edit->SubLabel()->y());
    // A negative shift moves the controls back up once labels no longer need the room.
    const int shift = needed - topReserve_;
    if (shift == 0)
        return;
    topReserve_ = needed;
    for (const auto& item : items_) {
        if (!item->Control)
            continue;
        item->Control->move(item->Control->pos() + QPoint(0, shift));
        if (auto* edit = dynamic_cast<TInterfaceLabeledEdit*>(item->Control))
            edit->PlaceSubLabel();
    }
}

void TInterfaceComponentManager::StackControls() {
    // Labels, pictures and frames lie beneath the input controls, whatever
    // the order of the lines, so that none of them covers a control.
    for (const auto& item : items_)
        if (item->Control && !IsBackgroundControlType(item->ControlType))
            item->Control->raise();
}

void TInterfaceComponentManager::FreeControls() {
    for (const auto& item : items_)
        item->FreeControl();
}

// The filter goes on the control and on every descendant widget present now; the sub label is
// watched separately, and NoFocus keeps keyboard focus off every watched widget.
void TInterfaceComponentManager::WatchInDesignMode(QWidget* control) {
    auto watch = [this](QWidget* widget) {
        widget->installEventFilter(designFilter_.get());
        widget->setFocusPolicy(Qt::NoFocus);
    };
    watch(control);
    for (QWidget* part : control->findChildren<QWidget*>())
        watch(part);
    if (auto* edit = dynamic_cast<TInterfaceLabeledEdit*>(control); edit && edit->SubLabel())
        watch(edit->SubLabel());
}

// Walks up from the receiver, stopping at the panel, to the first interface component, so an event
// on an inner part is reported with that component's record while receiver stays the part itself;
// a component without data ends the walk silently.
void TInterfaceComponentManager::ForwardDesignEvent(QWidget* receiver, QEvent* event) {
    if (!designEvent_)
        return;
    for (QWidget* widget = receiver; widget && widget != parent_; widget = widget->parentWidget()) {
        if (auto* component = dynamic_cast<IInterfaceComponent*>(widget)) {
            if (TComponentData* data = component->GetData())
                designEvent_(*data, receiver, event);
            return;
        }
    }
}

// ---- the list -------------------------------------------------------------------------------

int TInterfaceComponentManager::IndexOf(const TComponentData* data) const {
    // Compares pointers, not names, so two records of the same name are told apart.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == data)
            return static_cast<int>(i);
    return -1;
}

// Owner and DesignMode are always overwritten with this manager's values; the index returned is
// the last position.
std::size_t TInterfaceComponentManager::AddData(std::unique_ptr<TComponentData> data) {
    data->Owner = this;
    data->DesignMode = designMode_;
    items_.push_back(std::move(data));
    return items_.size() - 1;
}

std::size_t TInterfaceComponentManager::Add(const std::string& name, const std::string& definition,
                                            bool markChanged) {
    // If parsing throws, nothing is appended and no index is returned.
    const std::size_t index = AddData(std::make_unique<TComponentData>(this, name, definition));
    if (markChanged)
        items_[index]->MarkDirty();
    return index;
}

void TInterfaceComponentManager::Remove(TComponentData*& data) {
    // A pointer not in the list removes nothing but is still cleared; erasing the owning pointer
    // destroys the record.
    auto found = std::find_if(items_.begin(), items_.end(), [&](const auto& item) { return item.get() == data; });
    if (found != items_.end())
        items_.erase(found);
    data = nullptr;
}

// Pointers come in list order and stay valid only until the record is removed or the list is
// cleared.
std::vector<TComponentData*> TInterfaceComponentManager::RecordsOfType(std::int32_t type) const {
    std::vector<TComponentData*> records;
    for (const auto& item : items_)
        if (item->ControlType == type)
            records.push_back(item.get());
    return records;
}

// ---- lookups --------------------------------------------------------------------------------

TComponentData* TInterfaceComponentManager::FindData(std::string_view name) const {
    // Exact match, and the first of several records with the same name wins.
    for (const auto& item : items_)
        if (item->Name == name)
            return item.get();
    return nullptr;
}

QWidget* TInterfaceComponentManager::FindControl(std::string_view name) const {
    TComponentData* data = FindData(name);
    return data ? data->Control : nullptr;
}

// A widget that is not an interface component, or whose component has no record, throws; its
// object name appears in the message in the script's encoding.
TComponentData& TInterfaceComponentManager::DataOfControl(QWidget* control) const {
    if (!control)
        throw ENotAnInterfaceComponentException("Control is undefined");
    auto* component = dynamic_cast<IInterfaceComponent*>(control);
    if (!component || !component->GetData())
        throw ENotAnInterfaceComponentException("Control: " + FromQString(control->objectName(), form_));
    return *component->GetData();
}

// Input controls win over background ones whatever the creation order, and within each group the
// last made wins. Example: a button drawn over a frame is found even if the frame came later;
// hidden controls are skipped and the point is in panel coordinates, which include topReserve_.
TComponentData* TInterfaceComponentManager::DataAt(QPoint parentPoint) const {
    auto hit = [&](bool background) -> TComponentData* {
        for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
            const TComponentData& data = **it;
            if (data.Control && !data.Control->isHidden() && IsBackgroundControlType(data.ControlType) == background &&
                data.Control->geometry().contains(parentPoint))
                return it->get();
        }
        return nullptr;
    };
    TComponentData* found = hit(false);
    return found ? found : hit(true);
}

// ---- actions --------------------------------------------------------------------------------

void TInterfaceComponentManager::RunButtonSection(const std::string& section, TComponentData* sender,
                                                  bool stayOnPage) {
    // In design mode a missing section is not reported and the run continues.
    if (!SectionExists(scriptFile_, section) && !designMode_) {
        ui_.ShowInfo(kNoSectionMessage);
        return;
    }
    // Saves first so the section sees the values as typed; a failed save does not stop the run.
    Save();
    if (state_.Mode != AppMode::Normal || !runSection_)
        return;
    // The handler may reload or free this manager; only locals are used after it.
    ProgramState& state = state_;
    const RunSectionHandler handler = runSection_;
    // The destructor puts the option back when the method is left, also if the handler throws;
    // WarningsSuppressed is reset but not restored.
    struct RestoreLogOption {
        ProgramState& state;
        bool viewLog;
        ~RestoreLogOption() { state.options.ViewLogAfterProcess = viewLog; }
    } restore{state, state.options.ViewLogAfterProcess};
    state.options.ViewLogAfterProcess = false;
    state.WarningsSuppressed = false;
    handler(SectionRun{section, sender, stayOnPage});
}

// Both the owner's handler and the default opener get the interface attachment folder.
bool TInterfaceComponentManager::OpenAttachment(const std::string& fileName) {
    if (openAttachment_)
        return openAttachment_(scriptFile_, std::string(kInterfaceAttachmentFolder), fileName);
    return OpenAttachedFile(scriptFile_, kInterfaceAttachmentFolder, fileName);
}

void TInterfaceComponentManager::OpenAddress(const QString& address) {
    // The address comes from the script: only web and mail addresses go to
    // the desktop, never a local file or program.
    const QUrl url = WebLabelAddress(address);
    // An empty URL means WebLabelAddress refused the address; nothing is opened.
    if (url.isEmpty()) {
        logger_.Error("Refused to open the address " + FromQString(address, form_));
        return;
    }
    if (openAddress_)
        openAddress_(url.toString());
    else
        QDesktopServices::openUrl(url);
}

// ---- changes from the engine and the designer ---------------------------------------------

bool TInterfaceComponentManager::ShowsScript(const std::string& scriptFile) const {
    // Exact text first; otherwise equivalent compares the files on disk, and the error_code
    // overload makes a missing file give false instead of throwing.
    if (scriptFile == scriptFile_)
        return true;
    std::error_code error;
    return !scriptFile.empty() && !scriptFile_.empty() && std::filesystem::equivalent(scriptFile, scriptFile_, error);
}

void TInterfaceComponentManager::InterfaceValueChanged(const std::string& scriptFile, const std::string& control,
                                                       const std::string& value) {
    TComponentData* data = ShowsScript(scriptFile) ? FindData(control) : nullptr;
    if (!data)
        return;
    // Edits, spin edits, check boxes and radio buttons take the value as option 0; labels and file
    // boxes as caption; a combo box only accepts a value matching one of its options by
    // SameTextAnsi and keeps that option's own text; every other type is ignored and not redrawn.
    switch (data->ControlType) {
        case ctLabeledEdit:
        case ctSpinEdit:
        case ctCheckBox:
        case ctRadioButton:
            data->SetOption(0, value);
            break;
        case ctLabel:
        case ctFileBox:
            data->Caption = value;
            break;
        case ctComboBox: {
            auto item = std::find_if(data->Options.begin(), data->Options.end(),
                                     [&](const std::string& option) { return SameTextAnsi(option, value); });
            if (item == data->Options.end())
                return;
            data->Caption = *item;
            break;
        }
        default:
            return;
    }
    // Only controls that implement InterfaceComponentLink are redrawn with the new value.
    if (auto* link = dynamic_cast<InterfaceComponentLink*>(data->Control))
        link->ShowValue();
}

void TInterfaceComponentManager::InterfaceVisibilityChanged(const std::string& scriptFile, const std::string& control,
                                                            bool visible) {
    TComponentData* data = ShowsScript(scriptFile) ? FindData(control) : nullptr;
    if (!data)
        return;
    data->Visible = visible;
    // The record always takes the new visibility, but in design mode the control stays shown.
    if (data->Control)
        data->Control->setVisible(visible || designMode_);
}

// The record keeps line coordinates while the control sits topReserve_ lower; ReadBounds then lets
// the record take the bounds the control actually got, and the record is marked dirty even without
// a control.
void TInterfaceComponentManager::SetBounds(TComponentData& data, const QRect& bounds) {
    data.Left = bounds.x();
    data.Top = bounds.y();
    data.Width = bounds.width();
    data.Height = bounds.height();
    if (data.Control) {
        data.Control->setGeometry(bounds.translated(0, topReserve_));
        data.ReadBounds();
    }
    data.MarkDirty();
}

}  // namespace qs
