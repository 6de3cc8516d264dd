// The interface designer: the script editor's Interface tab. The script's
// interface controls stand on the designer's surface in design mode (hidden
// ones too, none of them reacting to input); the grab-handle frame moves and
// sizes the selected one, a tool panel shows its properties, and controls are
// added from templates and removed. Every change goes into the control's
// record, and the manager writes the changed lines into the script's
// interface section when the tab is left, a control is added, or the
// interface must be saved (Play, leaving edit mode).
#pragma once

#include "editor/InterfaceDesignerFrame.h"
#include "services/DeveloperLogger.h"
#include "widgets/InterfaceManager.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QFrame;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace qs {

class TPluginEdit;
class UiHost;
struct ProgramState;

/// Error texts of attaching a picture or a text file.
inline constexpr const char* kAttachTextError = "An error ocurred when trying to write text on file";
inline constexpr const char* kAttachImageError = "An error ocurred when trying to write image on file";

class InterfaceDesigner : public QObject {
    Q_OBJECT

public:
    /// Takes over the editor's Interface tab and its interface hooks.
    /// `gridSize` is the stored grid ([Main] InterfaceGrid).
    InterfaceDesigner(TPluginEdit& editor, ProgramState& state, UiHost& ui, int gridSize = 0);
    ~InterfaceDesigner() override;
    InterfaceDesigner(const InterfaceDesigner&) = delete;
    InterfaceDesigner& operator=(const InterfaceDesigner&) = delete;

    TInterfaceComponentManager& Manager() { return *manager_; }
    TSizeControl& Frame() { return *frame_; }
    /// The widget the controls stand on (inside "scrInterfaceEdit").
    QWidget* Surface() const { return surface_; }
    /// The selected control's record; null for none or the surface.
    TComponentData* Selected() const { return selected_; }

    /// The tab was entered: loads the interface and makes its controls.
    void InterfaceLoad();
    /// The tab is left, or the interface must be saved.
    void InterfaceSave();
    /// Tab changes switch the frame off.
    void DisableFrame();

    void RefreshDesigner(bool rebuild);
    /// The surface is as large as its farthest control.
    void UpdateScrollRanges();
    void GrowHorizontal();
    void GrowVertical();
    /// The grid menu: 0 switches the grid off, else its size with snapping.
    void SetGrid(int size);
    int GridSize() const;
    /// The size of the main window's interface panel, marked by the guide
    /// lines; an empty size hides them.
    void SetGuideSize(QSize size);
    /// The guide lines follow the panel's size from now on: a panel is laid
    /// out after the editor is made, and the user may resize its window.
    void FollowGuidePanel(QWidget* panel);


    /// Puts the frame on the control of that name (the name list's choice).
    void SelectByName(const std::string& name);
    void Select(TComponentData* data);
    /// Shows the property page of the selected control, filled from its line.
    void ShowComponentProperties();
    /// Removes the selected control, its line and its attached file.
    void RemoveComponent();
    /// Shows the new-control dialog and adds what it builds.
    void AddComponent();
    /// Adds a control of the type with its default line and a free name;
    /// false for a type that cannot be added.
    bool AddComponentOfType(std::int32_t type);

    // The picture and text-file buttons of the property pages.
    void LoadAttachment(bool picture);
    void ClearAttachment(bool picture);
    void ResizeImageToFit();
    void LoadButtonImage();
    void ClearButtonImage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Filler = std::function<void(const TComponentData&)>;
    struct PropertyPage {
        QWidget* page = nullptr;
        QFormLayout* form = nullptr;
        std::vector<Filler> fillers;
    };

    void BuildPage();
    QWidget* BuildToolPanel();
    void BuildPropertyPages();
    void BuildGridMenu();
    PropertyPage& Page(std::int32_t type, const char* name);
    /// Reads a field of the line for its editor.
    using TextGetter = std::function<std::string(const TComponentData&)>;
    /// Writes what the user typed into the line; false when the text is ignored.
    using TextSetter = std::function<bool(TComponentData&, const std::string&)>;
    QLineEdit* LineField(PropertyPage& page, const char* name, const QString& label, TextGetter get, TextSetter set);
    QPlainTextEdit* MemoField(PropertyPage& page, const char* name, const QString& label, TextGetter get,
                              TextSetter set);
    QComboBox* ChoiceField(PropertyPage& page, const char* name, const QString& label, const QStringList& items,
                           bool editable, TextGetter get, TextSetter set);
    QCheckBox* CheckField(PropertyPage& page, const char* name, const QString& label,
                          std::function<bool(const TComponentData&)> get,
                          std::function<void(TComponentData&, bool)> set);
    QPushButton* ButtonField(PropertyPage& page, const char* name, const QString& text, std::function<void()> action);

    void WireFrame();
    void WireManager();
    void DesignEvent(TComponentData& data, QWidget* receiver, QEvent* event);
    QWidget* ControlAt(QPoint surfacePoint) const;
    std::vector<QWidget*> TabOrder() const;
    void TargetChanging(QWidget* target, bool& isValid);
    void TargetChanged(QWidget* target);
    void Moved(const QRect& rect);
    void Resized(const QRect& rect);

    /// Runs a change of the selected line: writes it, marks it, shows it.
    void ChangeSelected(const std::function<bool(TComponentData&)>& change);
    /// Makes the record's control again after its line changed.
    void RemakeControl(TComponentData& data);
    void FillNameList();
    void PlaceGuides();
    QString ToText(const std::string& bytes) const;
    std::string FromText(const QString& text) const;
    /// Runs a user action; errors reach the user instead of Qt.
    void Guard(const std::function<void()>& action);
    /// Raises the error of a script that could not be written (read-only).
    [[noreturn]] void ThrowNotSaved() const;
    bool AttachInterfaceFile(const std::string& file, const std::string& replacedName);

    TPluginEdit& editor_;
    ProgramState& state_;
    UiHost& ui_;
    TLogger logger_;

    QScrollArea* scroll_ = nullptr;
    QWidget* surface_ = nullptr;
    std::unique_ptr<TInterfaceComponentManager> manager_;
    TSizeControl* frame_ = nullptr;
    QFrame* bottomLine_ = nullptr;
    QFrame* rightLine_ = nullptr;
    QSize guideSize_;
    QPointer<QWidget> guidePanel_;
    QMenu* gridMenu_ = nullptr;

    QComboBox* cbComponents_ = nullptr;
    QPushButton* btnAdd_ = nullptr;
    QPushButton* btnRemove_ = nullptr;
    QStackedWidget* properties_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    std::array<PropertyPage, 15> pages_;
    QCheckBox* chkVisible_ = nullptr;
    QLineEdit* edTooltip_ = nullptr;

    TComponentData* selected_ = nullptr;
    bool filling_ = false;
    /// The selected control is being made again; its page stays as the user has it.
    bool remaking_ = false;
    QSize grown_;
};

}  // namespace qs
