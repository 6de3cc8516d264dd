// The interface of one script: the records of its interface section, their
// controls on a parent panel, and the way back into the script file.
//
// The main window keeps one manager in run mode on its interface panel; the
// script editor keeps one in design mode, where hidden controls show and
// every input event of a control goes to the designer instead.
//
// Nothing is written while the user works with the controls: they mark their
// records dirty, and Save writes the dirty lines into the interface section
// in effect, each through the profile writer, which replaces that one key and
// keeps every other byte of the script.
#pragma once

#include "services/DeveloperLogger.h"
#include "widgets/InterfaceControls.h"
#include "widgets/QtText.h"

#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QEvent;

namespace qs {

struct ProgramState;
class UiHost;

/// The section names a script's interface goes by.
struct InterfaceSections {
    /// [Main] Interface, default "Interface".
    std::string script;
    /// script + "-" + language; the plain name for the "_default" language.
    std::string language;
    /// The language's section when the script has it, else the plain one.
    std::string inEffect;
};
InterfaceSections InterfaceSectionsOf(std::string_view scriptFile, std::string_view languageName);

/// A control asked for one of the script's sections to run.
struct SectionRun {
    std::string section;
    /// The control that asked (a button, check box or radio button).
    TComponentData* sender = nullptr;
    /// The window should stay on the interface page while it runs.
    bool stayOnPage = false;
};

/// Texts the user sees when a control names a section the script lacks.
inline constexpr const char* kNoSectionMessage =
    "You must select a valid section to process\n\n"
    "This component should point to a section with valid instructions like the [Process] section..";
inline constexpr const char* kNoCheckListSectionMessage =
    "You must select a valid section to process\n\n"
    "This listbox should point to a section with True/False values..";

class TInterfaceComponentManager {
public:
    /// Runs a section of the script; the main window runs it as a build of mode "extra".
    using RunSectionHandler = std::function<void(const SectionRun& run)>;
    /// Opens an attached file with the desktop's program (script, folder, file name).
    using OpenAttachmentHandler =
        std::function<bool(const std::string& scriptFile, const std::string& folder, const std::string& file)>;
    /// Opens a web label's address; only addresses that a web label may open
    /// (WebLabelAddress) reach it.
    using OpenAddressHandler = std::function<void(const QString& address)>;
    /// Design mode: an input event that reached a control (or a part of it)
    /// and was kept from it. `receiver` is the widget that got it.
    using DesignEventHandler = std::function<void(TComponentData& data, QWidget* receiver, QEvent* event)>;

    /// The state gives the program mode, the language and the option that
    /// opens the log after a build; the host shows messages and file dialogs.
    TInterfaceComponentManager(QWidget* parentControl, bool designMode, ProgramState& state, UiHost& ui);
    ~TInterfaceComponentManager();
    TInterfaceComponentManager(const TInterfaceComponentManager&) = delete;
    TInterfaceComponentManager& operator=(const TInterfaceComponentManager&) = delete;

    bool Changed() const { return changed_; }
    bool DesignMode() const { return designMode_; }
    const std::string& ScriptFile() const { return scriptFile_; }
    QWidget* ParentControl() const { return parent_; }
    /// How far the controls stand below their lines' positions on the panel:
    /// a text box at the top of an interface has its label above it, which
    /// the panel's top edge would cut off, so the build window moves the whole
    /// interface down by the room that label needs. The designer shows the
    /// lines' positions as they are (always 0 there).
    int TopReserve() const { return topReserve_; }
    /// The section loaded and saved, and the two names it was chosen from.
    const InterfaceSections& Sections() const { return sections_; }
    const std::string& InterfaceSection() const { return sections_.inEffect; }
    /// How the script's text is encoded; typed text is written back the same way.
    TextForm Form() const { return form_; }

    /// Clears, remembers the file and loads its interface section in effect.
    /// Lines of fewer than seven fields are skipped (developer log, ERROR).
    /// A run-mode manager also stores the section names in the program state.
    void LoadFromFile(const std::string& scriptFile);
    /// Writes the dirty lines back, when the script is dirty. False, with the
    /// last error of the first line that could not be written (a read-only
    /// script), when the script stays dirty.
    bool Save();
    /// Marks the script dirty (once).
    void SetDirty();

    /// Makes the controls. Without `recreate` a record that has a control keeps it.
    void CreateControls(bool recreate);
    void FreeControls();

    std::size_t Count() const { return items_.size(); }
    TComponentData& Items(std::size_t index) const { return *items_.at(index); }
    /// The record's position; -1 when it is not in the list.
    int IndexOf(const TComponentData* data) const;
    /// Takes the record into the list; returns its index.
    std::size_t AddData(std::unique_ptr<TComponentData> data);
    /// Parses a new line and appends it; EInvalidInterfaceValueException for a bad line.
    std::size_t Add(const std::string& name, const std::string& definition, bool markChanged);
    /// Removes and frees the record and clears the caller's pointer.
    void Remove(TComponentData*& data);

    /// The control of the first record of exactly this name; null when none.
    QWidget* FindControl(std::string_view name) const;
    /// The first record of exactly this name; null when none.
    TComponentData* FindData(std::string_view name) const;
    /// The record behind a control; ENotAnInterfaceComponentException for
    /// no control or one that is not an interface control.
    TComponentData& DataOfControl(QWidget* control) const;
    /// The record whose control lies under a point of the parent (the last
    /// made, as it is drawn on top); null when none.
    TComponentData* DataAt(QPoint parentPoint) const;

    /// The click of a button, check box or radio button: saves, then runs the
    /// section through the owner's handler. A section the script lacks is
    /// reported (outside design mode) and nothing runs.
    void RunButtonSection(const std::string& section, TComponentData* sender, bool stayOnPage);

    /// A script set one of its interface values, or showed or hid a control:
    /// the control of that name shows it when this manager shows that script.
    /// Records change, but nothing is marked dirty (the script's command
    /// writes the file itself when asked to).
    void InterfaceValueChanged(const std::string& scriptFile, const std::string& control, const std::string& value);
    void InterfaceVisibilityChanged(const std::string& scriptFile, const std::string& control, bool visible);

    /// The designer moved or sized a control: control and record take the
    /// bounds (the control's minimum size applies), and the record is dirty.
    void SetBounds(TComponentData& data, const QRect& bounds);

    void SetRunSectionHandler(RunSectionHandler handler) { runSection_ = std::move(handler); }
    void SetOpenAttachmentHandler(OpenAttachmentHandler handler) { openAttachment_ = std::move(handler); }
    void SetOpenAddressHandler(OpenAddressHandler handler) { openAddress_ = std::move(handler); }
    void SetDesignEventHandler(DesignEventHandler handler) { designEvent_ = std::move(handler); }

    // What the controls use.
    UiHost& Ui() const { return ui_; }
    TLogger& Logger() { return logger_; }
    bool OpenAttachment(const std::string& fileName);
    void OpenAddress(const QString& address);
    /// Every record of the type.
    std::vector<TComponentData*> RecordsOfType(std::int32_t type) const;
    /// Design mode: keeps input away from the control and its parts and hands it to the designer.
    void WatchInDesignMode(QWidget* control);

private:
    class DesignFilter;
    void Clear();
    void StackControls();
    void KeepLabelsInside();
    bool ShowsScript(const std::string& scriptFile) const;
    void ForwardDesignEvent(QWidget* receiver, QEvent* event);

    QWidget* parent_;
    bool designMode_;
    int topReserve_ = 0;
    ProgramState& state_;
    UiHost& ui_;
    TLogger logger_;
    bool changed_ = false;
    std::string scriptFile_;
    InterfaceSections sections_;
    TextForm form_ = TextForm::Ansi;
    std::vector<std::unique_ptr<TComponentData>> items_;
    RunSectionHandler runSection_;
    OpenAttachmentHandler openAttachment_;
    OpenAddressHandler openAddress_;
    DesignEventHandler designEvent_;
    std::unique_ptr<DesignFilter> designFilter_;
};

}  // namespace qs
