// The controls of a script's interface section. Each line of the section is
// parsed into a TComponentData record; each record gets one live control of
// its type on the manager's parent panel. The controls change their record
// only on a user's action, and mark it dirty; the manager writes dirty lines
// back into the script (see InterfaceManager.h).
//
// An interface line is "name=caption,visible,type,left,top,width,height"
// followed by the type's options and, optionally, a last field "__tooltip".
#pragma once

#include "platform/QSException.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QButtonGroup;
class QToolButton;

namespace qs {

class TInterfaceComponentManager;

/// An interface line that cannot describe a control (fewer than seven fields).
class EInvalidInterfaceValueException : public QSException {
public:
    using QSException::QSException;
    const char* className() const noexcept override { return "EInvalidInterfaceValueException"; }
};

/// A control asked for its record that has none.
class ENotAnInterfaceComponentException : public QSException {
public:
    using QSException::QSException;
    const char* className() const noexcept override { return "ENotAnInterfaceComponentException"; }
};

/// The control types of an interface line (7 is no type).
enum InterfaceControlType : std::int32_t {
    ctLabeledEdit = 0,
    ctLabel = 1,
    ctSpinEdit = 2,
    ctCheckBox = 3,
    ctComboBox = 4,
    ctImage = 5,
    ctRichEdit = 6,
    ctBitBtn = 8,
    ctCheckListBox = 9,
    ctWebLabel = 10,
    ctRadioButton = 11,
    ctBevel = 12,
    ctFileBox = 13,
    ctRadioGroup = 14,
};

/// The folder of a script's attachments that pictures and texts of the
/// interface come from.
inline constexpr std::string_view kInterfaceAttachmentFolder = "InterfaceEncoded";

/// One parsed interface line; owned by its manager. It owns its control.
class TComponentData {
public:
    /// Parses the line; EInvalidInterfaceValueException for fewer than seven fields.
    TComponentData(TInterfaceComponentManager* owner, std::string name, std::string value);
    /// Frees the control (after the events being handled, so a control may
    /// cause its own record to go).
    ~TComponentData();
    TComponentData(const TComponentData&) = delete;
    TComponentData& operator=(const TComponentData&) = delete;

    /// Sets Changed and tells the owner that the script is dirty.
    void MarkDirty();
    void ClearChanged() { Changed = false; }
    /// Rebuilds Value from the fields, when Changed.
    void BuildValue();
    /// Takes the control's position and size into the record.
    void ReadBounds();

    /// Option n (0 is the eighth field); empty when the line has fewer.
    std::string Option(std::size_t index) const;
    /// Sets option n, adding empty options up to it when the line has fewer.
    void SetOption(std::size_t index, std::string value);
    /// Frees the control once the event being handled is done (the control
    /// may be the one whose click caused this), and forgets it at once.
    void FreeControl();

    bool Changed = false;
    TInterfaceComponentManager* Owner = nullptr;
    std::int32_t Left = 10;
    std::int32_t Top = 10;
    std::int32_t Width = 100;
    std::int32_t Height = 18;
    std::string Caption;
    /// Kept whole (not cut to a byte), so an unknown number is written back as it was.
    std::int32_t ControlType = ctLabel;
    std::string Name;
    /// The line's fields as comma text, without the tooltip field.
    std::string Value;
    bool Visible = false;
    std::vector<std::string> Options;
    /// The live control, or null; a control that goes on its own clears it.
    QWidget* Control = nullptr;
    bool DesignMode = false;
    std::string Tooltip;
};

/// What every interface control offers: the record behind it.
class IInterfaceComponent {
public:
    static constexpr const char* kInterfaceId = "{C7AA7B36-C06E-11DD-8276-241B56D89593}";
    virtual ~IInterfaceComponent() = default;
    virtual TComponentData* GetData() const = 0;
};

/// The link between a control and its record, shared by every control class.
class InterfaceComponentLink : public IInterfaceComponent {
public:
    TComponentData* GetData() const override { return data_; }
    /// Forgets the record (it is going away).
    void Detach() { data_ = nullptr; }
    /// Shows the record's value again after the record was changed from outside.
    virtual void ShowValue() {}

protected:
    InterfaceComponentLink(QWidget* self, TComponentData& data);
    ~InterfaceComponentLink() override;
    /// Name, bounds, minimum size and tooltip of the record.
    void ApplyRecord(int minimumWidth, int minimumHeight);
    /// The manager of the record, or null once detached.
    TInterfaceComponentManager* Manager() const;
    /// Script text for the user, decoded in the form of the whole script.
    QString ForUser(std::string_view bytes) const;
    /// Text the user typed, as bytes in the script's encoding.
    std::string FromUser(const QString& text) const;

    QWidget* self_;
    TComponentData* data_;
};

/// Type 0: an edit box with a label above it (the label lies outside the bounds).
class TInterfaceLabeledEdit : public QLineEdit, public InterfaceComponentLink {
    Q_OBJECT
public:
    TInterfaceLabeledEdit(QWidget* parent, TComponentData& record);
    ~TInterfaceLabeledEdit() override;
    void ShowValue() override;
    QLabel* SubLabel() const { return subLabel_; }
    /// Puts the label above the box; a box not shown yet hears of its moves
    /// only when it shows, so whoever moves it may place the label at once.
    void PlaceSubLabel();
    void setVisible(bool visible) override;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QLabel> subLabel_;
};

/// Type 1: a label; option 1 the font size in points, option 2 "bold".
class TInterfaceLabel : public QLabel, public InterfaceComponentLink {
    Q_OBJECT
public:
    TInterfaceLabel(QWidget* parent, TComponentData& record);
    void ShowValue() override;
};

/// Type 2: a number box; options value, minimum, maximum, step.
class TInterfaceSpinEdit : public QSpinBox, public InterfaceComponentLink {
    Q_OBJECT
public:
    TInterfaceSpinEdit(QWidget* parent, TComponentData& record);
    void ShowValue() override;

private:
    bool showing_ = false;
};

/// Type 3: a check box with wrapping text; option 1 "True" ticks it, option 2
/// a section to run on click, option 3 whether the page stays.
class TInterfaceCheckBox : public QWidget, public InterfaceComponentLink {
    Q_OBJECT
public:
    TInterfaceCheckBox(QWidget* parent, TComponentData& record);
    void ShowValue() override;
    QCheckBox* Box() const { return box_; }
    QLabel* Text() const { return text_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceParts();
    void Clicked(bool checked);
    QCheckBox* box_;
    QLabel* text_;
};

/// Type 4: a drop-down list of the options; the caption is the chosen item.
class TInterfaceComboBox : public QComboBox, public InterfaceComponentLink {
    Q_OBJECT
public:
    TInterfaceComboBox(QWidget* parent, TComponentData& record);
    void ShowValue() override;
};

/// Type 5: an attached picture (the author's logo when there is none).
class TInterfaceImage : public QLabel, public InterfaceComponentLink {
    Q_OBJECT
public:
    TInterfaceImage(QWidget* parent, TComponentData& record);
    bool HasPicture() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

/// Type 6: a read-only box showing an attached text or rich-text file.
class TInterfaceRichEdit : public QTextEdit, public InterfaceComponentLink {
    Q_OBJECT
public:
    TInterfaceRichEdit(QWidget* parent, TComponentData& record);
};

/// Type 8: a button; option 1 the section to run, option 2 an attached
/// glyph, a last option "True" keeps the page.
class TInterfaceBitBtn : public QPushButton, public InterfaceComponentLink {
    Q_OBJECT
public:
    TInterfaceBitBtn(QWidget* parent, TComponentData& record);
};

/// Type 9: a check list of the keys of the script section named by the caption.
class TInterfaceCheckListBox : public QListWidget, public InterfaceComponentLink {
    Q_OBJECT
public:
    TInterfaceCheckListBox(QWidget* parent, TComponentData& record);

private:
    void ItemTicked(QListWidgetItem* item);
};

/// Type 10: a label that opens its address (option 1) when clicked.
class TInterfaceJanWeblabel : public QLabel, public InterfaceComponentLink {
    Q_OBJECT
public:
    TInterfaceJanWeblabel(QWidget* parent, TComponentData& record);
    const QString& Address() const { return address_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString address_;
};

/// Type 11: a radio button; at most one of an interface is chosen, wherever
/// it stands. Options as for the check box.
class TInterfaceRadioButton : public QRadioButton, public InterfaceComponentLink {
    Q_OBJECT
public:
    TInterfaceRadioButton(QWidget* parent, TComponentData& record);
    void ShowValue() override;

protected:
    /// A chosen radio button stays chosen when clicked again.
    void nextCheckState() override;

private:
    void Clicked();
};

/// Type 12: a raised frame.
class TInterfaceBevel : public QFrame, public InterfaceComponentLink {
    Q_OBJECT
public:
    TInterfaceBevel(QWidget* parent, TComponentData& record);
};

/// Type 13: a path box with a browse button; option 1 "file" or "dir".
class TInterfaceFileBox : public QFrame, public InterfaceComponentLink {
    Q_OBJECT
public:
    TInterfaceFileBox(QWidget* parent, TComponentData& record);
    void ShowValue() override;
    QLineEdit* Edit() const { return edit_; }
    QToolButton* Button() const { return button_; }
    /// The browse button's action.
    void Browse();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceParts();
    void TakePath(const std::string& path);
    QLineEdit* edit_;
    QToolButton* button_;
};

/// Type 14: a group of radio buttons; all options but the last are the items,
/// the last is the chosen item's index (-1: none).
class TInterfaceRadioGroup : public QGroupBox, public InterfaceComponentLink {
    Q_OBJECT
public:
    TInterfaceRadioGroup(QWidget* parent, TComponentData& record);
    void ShowValue() override;
    /// The chosen item, -1 for none.
    int ItemIndex() const;
    QList<QRadioButton*> Items() const;

private:
    void Chosen(int index);
    QButtonGroup* group_;
};

/// Makes the control of the record's type on the parent; null for a type
/// number without a control class.
QWidget* CreateInterfaceControl(QWidget* parent, TComponentData& record);
/// Whether the type is drawn beneath the other controls (labels, pictures,
/// frames), as those never cover an input control.
bool IsBackgroundControlType(std::int32_t type);

/// A label's font size: option 1 in points (8 when missing or no number),
/// scaled from 96 dots per inch to the screen's resolution.
int LabelPointSize(std::string_view sizeOption, int dotsPerInch);
/// "#$x" in any case turned into line breaks.
std::string ExpandLineBreaks(std::string_view text);
/// Every line break (CR LF, lone CR, lone LF) written "#$x".
std::string CollapseLineBreaks(std::string_view text);
/// "True"/"False" in any case, or a whole number (non-zero is true); nothing
/// for any other text.
std::optional<bool> TextAsBoolean(std::string_view text);

}  // namespace qs
