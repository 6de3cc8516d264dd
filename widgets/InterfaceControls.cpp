/*
 * Builds the Qt widget for each script interface component and keeps it in step with its record.
 * TComponentData splits a comma-separated line into caption, visibility, type, bounds and options,
 * and takes a last field starting with "__" as its tooltip. BuildValue joins these back in the
 * same order once Changed is set. CreateInterfaceControl picks a widget class by ControlType. Each
 * class mixes in InterfaceComponentLink, which points the record's Control at the widget, places
 * it below the owner's TopReserve and converts text in the owner's form. User edits write into
 * Caption or Options and call MarkDirty, and actions that run sections go through Guarded, which
 * logs and shows an error instead of letting it reach Qt.
 */
#include "widgets/InterfaceControls.h"

#include "widgets/InterfaceManager.h"
#include "widgets/QtText.h"
#include "widgets/RtfText.h"
#include "widgets/ScriptLogo.h"
#include "widgets/StandardIcons.h"
#include "engine/UiHost.h"
#include "platform/CommaText.h"
#include "platform/FileSystem.h"
#include "platform/Numbers.h"
#include "platform/Profile.h"
#include "platform/TempFolder.h"
#include "platform/Text.h"
#include "services/ScriptAttachments.h"
#include "services/ScriptIniFile.h"

#include <QButtonGroup>
#include <QDir>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

namespace qs {

namespace {

// Caption, visible flag, type, left, top, width and height come first in every line; a line with
// fewer fields is refused by the constructor.
constexpr std::size_t kFixedFields = 7;
// Only the last field is tested for this prefix, so "__" on any other field leaves that field an
// ordinary option.
constexpr std::string_view kTooltipPrefix = "__";
constexpr int kDefaultLabelPoints = 8;
// Upper limit for a label's point size after scaling; see LabelPointSize.
constexpr int kLargestLabelPoints = 1000;
// Bounds are 32-bit in the line; a widget is kept within this so that no
// sum of position and size can overflow and Qt gets sizes it can handle.
constexpr std::int32_t kLargestCoordinate = 100000;

// Returns the default both for a missing field and for text that is no integer, so whatever
// TryStrToInt leaves in `value` on failure is never used. For example, index 5 of a five-field
// line, or "abc", gives defaultValue.
std::int32_t FieldNumber(const std::vector<std::string>& fields, std::size_t index, std::int32_t defaultValue) {
    std::int32_t value = defaultValue;
    if (index >= fields.size() || !TryStrToInt(fields[index], value))
        return defaultValue;
    return value;
}

// Positions are held to ±100000 and sizes to 0..100000, so a Left of 200000 becomes 100000 and a
// Width of -5 becomes 0.
QRect ClampedBounds(const TComponentData& data) {
    auto position = [](std::int32_t v) { return std::clamp(v, -kLargestCoordinate, kLargestCoordinate); };
    auto size = [](std::int32_t v) { return std::clamp(v, 0, kLargestCoordinate); };
    return QRect(position(data.Left), position(data.Top), size(data.Width), size(data.Height));
}

// Paints the widget's own background in the palette's Light colour instead of letting the parent
// show through.
void FillWithLight(QWidget& widget) {
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Light));
    widget.setPalette(palette);
}

/// The bytes of a file attached to the script's interface folder; nothing for
/// "none", a name that is no plain file name, or a missing or damaged file.
std::optional<std::string> InterfaceAttachment(const std::string& scriptFile, const std::string& name) {
    // Rejects "none" and names with path parts before the script file is opened at all.
    if (name.empty() || SameTextAscii(name, "none") || !IsPlainAttachmentName(name))
        return std::nullopt;
    // Any exception from reading the attachment becomes "nothing", so a damaged script leaves the
    // control without a picture or text.
    try {
        if (!AttachedFileExists(scriptFile, kInterfaceAttachmentFolder, name))
            return std::nullopt;
        // An empty path means no scratch folder could be made, and the file is then treated as
        // missing.
        const ScratchFolder folder("ifc-");
        if (folder.path().empty() || !ExtractFile(scriptFile, kInterfaceAttachmentFolder, name, folder.path()))
            return std::nullopt;
        return ReadFileBytes(folder.path() + "/" + name);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Gives a null pixmap both for no bytes and for bytes Qt cannot decode, so callers test only
// isNull().
QPixmap PixmapOf(const std::optional<std::string>& bytes) {
    QPixmap pixmap;
    if (bytes)
        pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<uint>(bytes->size()));
    return pixmap;
}

/// A label that reports clicks (the text of a check box).
class ClickableLabel : public QLabel {
public:
    ClickableLabel(QWidget* parent, std::function<void()> onClick) : QLabel(parent), onClick_(std::move(onClick)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The click may run a section whose build rebuilds the interface and
        // frees this label on the way; nothing of it may be touched then.
        const QPointer<ClickableLabel> alive(this);
        // Only a left-button release inside the label counts, so dragging off the text before
        // letting go cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // Calls a copy, because onClick_ dies with the label if the action frees it.
            const std::function<void()> onClick = onClick_;
            onClick();
        }
        // QPointer turns null once the label has been destroyed, so the base handler runs only on
        // a living label.
        if (alive)
            QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> onClick_;
};

/// Runs a user action; an error is logged and shown instead of escaping into Qt.
void Guarded(TComponentData* data, const std::function<void()>& action) {
    // Without a record or owner there is nowhere to log or show the error, and it is dropped.
    TInterfaceComponentManager* manager = data ? data->Owner : nullptr;
    try {
        action();
    } catch (const std::exception& e) {
        if (!manager)
            return;
        manager->Logger().ErrorException("Interface control action failed", e);
        manager->Ui().ShowError(e.what());
    }
}

/// The section of a check box or radio button (option 2) with its
/// stay-on-page option 3; a third option that is no Boolean stops it.
void RunClickSection(TComponentData& data) {
    // Options[0] holds the control's value and Options[1] the section, so fewer than two options
    // means there is nothing to run. For example, options {"True","Sec","yes"} show an error for
    // "yes" and do not run Sec.
    if (data.Options.size() < 2 || !data.Owner)
        return;
    bool stayOnPage = false;
    if (data.Options.size() >= 3) {
        std::optional<bool> stay = TextAsBoolean(data.Options[2]);
        if (!stay) {
            data.Owner->Ui().ShowError("'" + data.Options[2] + "' is not a valid boolean value");
            return;
        }
        stayOnPage = *stay;
    }
    data.Owner->RunButtonSection(data.Options[1], &data, stayOnPage);
}

}  // namespace

// ---- helpers ----------------------------------------------------------------

int LabelPointSize(std::string_view sizeOption, int dotsPerInch) {
    // Scales the point size by 96/dpi and clamps it to 1..1000. For example, "12" at 120 dpi gives
    // 12*96/120 = 9, and "abc" gives the default 8. At 96 dpi or an unknown dpi of 0 or less the
    // size is kept. The 64-bit product cannot overflow for any 32-bit size.
    std::int32_t points = kDefaultLabelPoints;
    if (!TryStrToInt(sizeOption, points))
        points = kDefaultLabelPoints;
    std::int64_t scaled = points;
    if (dotsPerInch > 0 && dotsPerInch != 96)
        scaled = scaled * 96 / dotsPerInch;
    return static_cast<int>(std::clamp<std::int64_t>(scaled, 1, kLargestLabelPoints));
}

// Turns the "#$x" marker stored in a script line back into real line breaks; CollapseLineBreaks
// does the reverse.
std::string ExpandLineBreaks(std::string_view text) { return ReplaceTextAnsi(text, "#$x", "\n"); }

// A CR LF pair counts as one break, while a lone CR or LF each counts as one. For example,
// "a\r\nb\nc" becomes "a#$xb#$xc".
std::string CollapseLineBreaks(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            result += "#$x";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

// Accepts True or False in any case, or any integer, where non-zero is true: "2" gives true and
// "0" false. Anything else, such as "yes", gives no value.
std::optional<bool> TextAsBoolean(std::string_view text) {
    if (SameTextAscii(text, "True"))
        return true;
    if (SameTextAscii(text, "False"))
        return false;
    std::int32_t number = 0;
    if (TryStrToInt(text, number))
        return number != 0;
    return std::nullopt;
}

// These four types are the ones reported as background controls.
bool IsBackgroundControlType(std::int32_t type) {
    return type == ctLabel || type == ctImage || type == ctWebLabel || type == ctBevel;
}

// ---- TComponentData -----------------------------------------------------------

TComponentData::TComponentData(TInterfaceComponentManager* owner, std::string name, std::string value)
    : Owner(owner), Name(std::move(name)) {
    std::vector<std::string> fields = SplitCommaText(value);
    // The count is checked before the tooltip is taken off, so six fields plus a tooltip pass
    // here. That line then has no Height field, and Height takes its default of 18.
    if (fields.size() < kFixedFields)
        throw EInvalidInterfaceValueException("Invalid interface component definition: Name:  " + Name +
                                              " Value: " + value);
    Value = value;
    if (StartsTextAscii(fields.back(), kTooltipPrefix)) {
        Tooltip = fields.back().substr(kTooltipPrefix.size());
        fields.pop_back();
    }
    Caption = fields.front();
    // Value is rebuilt from the fields without the tooltip field.
    Value = JoinCommaText(fields);
    // A visible flag other than exactly "1" hides the control.
    Visible = fields.size() > 1 && fields[1] == "1";
    // A missing or non-numeric type gives a label, and the bounds default to 10,10 with a size of
    // 100x18.
    ControlType = FieldNumber(fields, 2, ctLabel);
    Left = FieldNumber(fields, 3, 10);
    Top = FieldNumber(fields, 4, 10);
    Width = FieldNumber(fields, 5, 100);
    Height = FieldNumber(fields, 6, 18);
    for (std::size_t i = kFixedFields; i < fields.size(); ++i)
        Options.push_back(std::move(fields[i]));
    // A freshly parsed record matches its Value, so BuildValue leaves the line as it was read
    // until something marks it dirty.
    Changed = false;
}

// Destroying a record also releases its widget through FreeControl.
TComponentData::~TComponentData() { FreeControl(); }

void TComponentData::MarkDirty() {
    // The record's own flag lets BuildValue rewrite it, and the owner's flag marks the whole
    // interface as needing a save.
    Changed = true;
    if (Owner)
        Owner->SetDirty();
}

void TComponentData::BuildValue() {
    // An unchanged record keeps its Value as read, with its original spacing and field text.
    if (!Changed)
        return;
    // Fields go out in the order the constructor reads them, with the options next and the "__"
    // tooltip last.
    std::vector<std::string> fields{CollapseLineBreaks(Caption), Visible ? "1" : "0", IntToStr(ControlType),
                                    IntToStr(Left),           IntToStr(Top),      IntToStr(Width),
                                    IntToStr(Height)};
    // A raw line break would end the key line in the script.
    for (const std::string& option : Options)
        fields.push_back(CollapseLineBreaks(option));
    // An empty tooltip writes no field at all, so reading the line back gives no tooltip either.
    if (!Tooltip.empty())
        fields.push_back(std::string(kTooltipPrefix) + CollapseLineBreaks(Tooltip));
    Value = JoinCommaText(fields);
}

void TComponentData::ReadBounds() {
    if (!Control)
        return;
    // The widget was placed TopReserve pixels lower by ApplyRecord, so that offset is taken off to
    // get the stored Top back.
    const QRect bounds = Control->geometry().translated(0, Owner ? -Owner->TopReserve() : 0);
    Left = bounds.x();
    Top = bounds.y();
    Width = bounds.width();
    Height = bounds.height();
}

std::string TComponentData::Option(std::size_t index) const {
    // A missing option reads as an empty string instead of failing.
    return index < Options.size() ? Options[index] : std::string();
}

void TComponentData::SetOption(std::size_t index, std::string value) {
    // Setting option 2 on a record with no options first makes three entries, the first two of
    // them empty.
    if (Options.size() <= index)
        Options.resize(index + 1);
    Options[index] = std::move(value);
}

void TComponentData::FreeControl() {
    // Control is cleared before the widget goes away, so nothing reaches the widget through the
    // record while it is being freed.
    QWidget* control = std::exchange(Control, nullptr);
    if (!control)
        return;
    if (auto* link = dynamic_cast<InterfaceComponentLink*>(control))
        link->Detach();
    control->hide();
    // Clearing the name keeps findChild lookups by name from returning a control that is waiting
    // to be deleted.
    control->setObjectName(QString());
    // Deletion waits for the event loop, so a control freed from inside one of its own handlers is
    // not destroyed under that handler.
    control->deleteLater();
}

// ---- the link -------------------------------------------------------------------

InterfaceComponentLink::InterfaceComponentLink(QWidget* self, TComponentData& data) : self_(self), data_(&data) {
    // From here on, the record's Control is this widget.
    data.Control = self;
}

InterfaceComponentLink::~InterfaceComponentLink() {
    // Clears Control only if it still points at this widget, so a newer control made for the same
    // record is left in place.
    if (data_ && data_->Control == self_)
        data_->Control = nullptr;
}

// Applies the record's name, tooltip and clamped bounds, moved down by the owner's TopReserve. It
// is called first in each constructor, and some constructors change the geometry afterwards.
void InterfaceComponentLink::ApplyRecord(int minimumWidth, int minimumHeight) {
    self_->setObjectName(ForUser(data_->Name));
    self_->setMinimumSize(minimumWidth, minimumHeight);
    const TInterfaceComponentManager* manager = Manager();
    self_->setGeometry(ClampedBounds(*data_).translated(0, manager ? manager->TopReserve() : 0));
    self_->setToolTip(ForUser(data_->Tooltip));
}

TInterfaceComponentManager* InterfaceComponentLink::Manager() const { return data_ ? data_->Owner : nullptr; }

QString InterfaceComponentLink::ForUser(std::string_view bytes) const {
    const TInterfaceComponentManager* manager = Manager();
    // Without an owner the text is converted in ToQString's default form.
    return manager ? ToQString(bytes, manager->Form()) : ToQString(bytes);
}

std::string InterfaceComponentLink::FromUser(const QString& text) const {
    // Without an owner the text is converted back as Ansi.
    return FromQString(text, Manager() ? Manager()->Form() : TextForm::Ansi);
}

// ---- type 0 ---------------------------------------------------------------------

TInterfaceLabeledEdit::TInterfaceLabeledEdit(QWidget* parent, TComponentData& record)
    : QLineEdit(parent), InterfaceComponentLink(this, record), subLabel_(new QLabel(parent)) {
    // The caption label is a sibling in the same parent, not a child, so it can sit above the
    // edit, outside the edit's own rectangle.
    subLabel_->setObjectName("SubLabel");
    subLabel_->setTextFormat(Qt::PlainText);
    subLabel_->setText(ForUser(record.Caption));
    subLabel_->adjustSize();
    ApplyRecord(100, 18);
    ShowValue();
    // textEdited fires only for typing, not for setText, so ShowValue never writes back into the
    // record.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        Guarded(data_, [&] {
            if (!data_)
                return;
            std::string typed = FromUser(text);
            // Text equal to the stored value does not mark the interface dirty.
            if (typed != data_->Option(0)) {
                data_->SetOption(0, std::move(typed));
                data_->MarkDirty();
            }
        });
    });
    PlaceSubLabel();
}

// The parent would otherwise delete the sibling label later; QPointer yields null if the parent
// has already done so.
TInterfaceLabeledEdit::~TInterfaceLabeledEdit() { delete subLabel_.data(); }

void TInterfaceLabeledEdit::ShowValue() {
    if (data_)
        setText(ForUser(data_->Option(0)));
}

void TInterfaceLabeledEdit::setVisible(bool visible) {
    // The caption label is shown and hidden together with the edit.
    QLineEdit::setVisible(visible);
    if (subLabel_)
        subLabel_->setVisible(visible);
}

void TInterfaceLabeledEdit::moveEvent(QMoveEvent* event) {
    QLineEdit::moveEvent(event);
    PlaceSubLabel();
}

void TInterfaceLabeledEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceSubLabel();
}

void TInterfaceLabeledEdit::PlaceSubLabel() {
    constexpr int kSpacing = 3;
    // The label sits 3 pixels above the edit: for an edit at y=50 with a 13-pixel label, the label
    // goes to y=34.
    if (subLabel_)
        subLabel_->move(x(), y() - subLabel_->height() - kSpacing);
}

// ---- type 1 ---------------------------------------------------------------------

TInterfaceLabel::TInterfaceLabel(QWidget* parent, TComponentData& record)
    : QLabel(parent), InterfaceComponentLink(this, record) {
    ApplyRecord(18, 18);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FillWithLight(*this);
    QFont labelFont = font();
    // Option 0 is the point size and option 1 "bold" turns on bold; any other second option leaves
    // the font normal.
    labelFont.setPointSize(LabelPointSize(record.Option(0), logicalDpiY()));
    labelFont.setBold(SameTextAscii(record.Option(1), "bold"));
    setFont(labelFont);
    ShowValue();
}

void TInterfaceLabel::ShowValue() {
    if (data_)
        setText(ForUser(ExpandLineBreaks(data_->Caption)));
}

// ---- type 2 ---------------------------------------------------------------------

TInterfaceSpinEdit::TInterfaceSpinEdit(QWidget* parent, TComponentData& record)
    : QSpinBox(parent), InterfaceComponentLink(this, record) {
    ApplyRecord(40, 18);
    // The range comes from options 1 and 2 (defaults 0 and 10) and the step from option 3 (default
    // 1).
    setRange(StrToIntDef(record.Option(1), 0), StrToIntDef(record.Option(2), 10));
    setSingleStep(StrToIntDef(record.Option(3), 1));
    ShowValue();
    connect(this, &QSpinBox::valueChanged, this, [this](int value) {
        // showing_ keeps ShowValue's own setValue from writing back into the record.
        if (showing_ || !data_)
            return;
        data_->SetOption(0, IntToStr(value));
        data_->MarkDirty();
    });
}

void TInterfaceSpinEdit::ShowValue() {
    if (!data_)
        return;
    showing_ = true;
    // QSpinBox clamps to its range, so option 0 of "25" with a 0..10 range shows 10 while the
    // record keeps "25". Missing or non-numeric text shows 1.
    setValue(StrToIntDef(data_->Option(0), 1));
    showing_ = false;
}

// ---- type 3 ---------------------------------------------------------------------

TInterfaceCheckBox::TInterfaceCheckBox(QWidget* parent, TComponentData& record)
    : QWidget(parent), InterfaceComponentLink(this, record), box_(new QCheckBox(this)) {
    // A click on the text clicks the box itself, which toggles it and emits clicked just as a
    // click on the box would.
    text_ = new ClickableLabel(this, [this] { box_->click(); });
    ApplyRecord(10, 10);
    FillWithLight(*this);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setText(ForUser(record.Caption));
    ShowValue();
    PlaceParts();
    connect(box_, &QCheckBox::clicked, this, &TInterfaceCheckBox::Clicked);
}

void TInterfaceCheckBox::ShowValue() {
    if (data_)
        box_->setChecked(SameTextAscii(data_->Option(0), "True"));
}

void TInterfaceCheckBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceParts();
}

void TInterfaceCheckBox::PlaceParts() {
    const QSize box = box_->sizeHint();
    // The box is centred vertically and the text fills the rest from 4 pixels past it. For
    // example, with a height of 20 and a 16x16 box, the box goes to y=2 and the text starts at
    // x=20.
    box_->setGeometry(0, (height() - box.height()) / 2, box.width(), box.height());
    const int textLeft = box.width() + 4;
    text_->setGeometry(textLeft, 0, std::max(0, width() - textLeft), height());
}

void TInterfaceCheckBox::Clicked(bool checked) {
    Guarded(data_, [&] {
        if (!data_)
            return;
        // The new state is stored before the click section runs, so the section sees it.
        data_->SetOption(0, checked ? "True" : "False");
        data_->MarkDirty();
        RunClickSection(*data_);
    });
}

// ---- type 4 ---------------------------------------------------------------------

TInterfaceComboBox::TInterfaceComboBox(QWidget* parent, TComponentData& record)
    : QComboBox(parent), InterfaceComponentLink(this, record) {
    ApplyRecord(20, 18);
    setEditable(false);
    // The options are the list's items, and the caption holds the chosen item's text.
    for (const std::string& item : record.Options)
        addItem(ForUser(item));
    ShowValue();
    // activated fires only when the user picks an item, not when ShowValue sets the index.
    connect(this, &QComboBox::activated, this, [this](int index) {
        Guarded(data_, [&] {
            if (!data_ || index < 0 || static_cast<std::size_t>(index) >= data_->Options.size())
                return;
            const std::string& item = data_->Options[static_cast<std::size_t>(index)];
            if (data_->Caption != item) {
                data_->Caption = item;
                data_->MarkDirty();
            }
        });
    });
}

void TInterfaceComboBox::ShowValue() {
    if (!data_)
        return;
    int chosen = -1;
    // The first option equal to the caption, ignoring case, is chosen; with no match the index is
    // -1 and the box shows nothing.
    for (std::size_t i = 0; i < data_->Options.size() && chosen < 0; ++i)
        if (SameTextAnsi(data_->Options[i], data_->Caption))
            chosen = static_cast<int>(i);
    setCurrentIndex(chosen);
}

// ---- type 5 ---------------------------------------------------------------------

TInterfaceImage::TInterfaceImage(QWidget* parent, TComponentData& record)
    : QLabel(parent), InterfaceComponentLink(this, record) {
    ApplyRecord(25, 25);
    setScaledContents(true);
    setCursor(Qt::PointingHandCursor);
    const std::string script = Manager() ? Manager()->ScriptFile() : std::string();
    // A picture attached under the caption's name wins over any logo.
    if (const std::optional<std::string> bytes = InterfaceAttachment(script, record.Caption)) {
        setPixmap(PixmapOf(bytes));
        return;
    }
    // No picture of its own: the author's logo, or for a script without one
    // the sign for "no logo" that the script page shows.
    const QPixmap logo = PixmapOf(AuthorLogoBytes(script));
    setPixmap(logo.isNull() ? DefaultScriptLogo() : logo);
}

bool TInterfaceImage::HasPicture() const { return !pixmap().isNull(); }

void TInterfaceImage::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    Guarded(data_, [&] {
        TInterfaceComponentManager* manager = Manager();
        // In design mode, or with the caption "none", a click opens nothing.
        if (!manager || manager->DesignMode() || SameTextAscii(data_->Caption, "none"))
            return;
        const std::string name = data_->Caption;
        if (!IsPlainAttachmentName(name) ||
            !AttachedFileExists(manager->ScriptFile(), kInterfaceAttachmentFolder, name))
            return;
        // The interface is saved before the attachment is opened.
        manager->Save();
        manager->OpenAttachment(name);
    });
}

// ---- type 6 ---------------------------------------------------------------------

TInterfaceRichEdit::TInterfaceRichEdit(QWidget* parent, TComponentData& record)
    : QTextEdit(parent), InterfaceComponentLink(this, record) {
    ApplyRecord(25, 25);
    setReadOnly(true);
    // Without wrapping and with both scroll bars always on, long attached lines are scrolled to
    // rather than broken.
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const std::string script = Manager() ? Manager()->ScriptFile() : std::string();
    const std::optional<std::string> bytes = InterfaceAttachment(script, record.Caption);
    // With no readable attachment the box stays empty.
    if (!bytes)
        return;
    // The attachment's own bytes decide the format: RTF is converted into the document, anything
    // else is shown as plain text.
    if (LooksLikeRtf(*bytes))
        FillDocument(*document(), ReadRtf(*bytes));
    else
        setPlainText(ToQString(*bytes));
}

// ---- type 8 ---------------------------------------------------------------------

TInterfaceBitBtn::TInterfaceBitBtn(QWidget* parent, TComponentData& record)
    : QPushButton(parent), InterfaceComponentLink(this, record) {
    ApplyRecord(25, 25);
    setText(ForUser(record.Caption));
    if (record.Options.size() >= 2) {
        const std::string script = Manager() ? Manager()->ScriptFile() : std::string();
        const QPixmap glyph = PixmapOf(InterfaceAttachment(script, record.Options[1]));
        if (!glyph.isNull()) {
            setIcon(QIcon(glyph));
            // A large glyph is shown at no more than 64x64.
            setIconSize(glyph.size().boundedTo(QSize(64, 64)));
        }
    }
    connect(this, &QPushButton::clicked, this, [this] {
        Guarded(data_, [&] {
            if (!data_ || !data_->Owner || data_->Options.empty())
                return;
            // Options[0] is the section. The page is kept only when there are two or more options
            // and the last is "True" in any case. Unlike check boxes, any other last value here
            // simply means false rather than an error.
            const bool stayOnPage = data_->Options.size() >= 2 && SameTextAscii(data_->Options.back(), "True");
            data_->Owner->RunButtonSection(data_->Options.front(), data_, stayOnPage);
        });
    });
}

// ---- type 9 ---------------------------------------------------------------------

TInterfaceCheckListBox::TInterfaceCheckListBox(QWidget* parent, TComponentData& record)
    : QListWidget(parent), InterfaceComponentLink(this, record) {
    ApplyRecord(25, 25);
    const std::string script = Manager() ? Manager()->ScriptFile() : std::string();
    // Signals are blocked while filling, so setting the first check states does not call
    // ItemTicked and write to the script.
    QSignalBlocker filling(this);
    for (const std::string& key : GetPrivateProfileKeys(script, record.Caption)) {
        const std::string value = GetPrivateProfileString(script, record.Caption, key, "False");
        auto* item = new QListWidgetItem(ForUser(key), this);
        // The original key bytes are kept on the item, so ticks write back to exactly the key that
        // was read, whatever conversion the shown text went through.
        item->setData(Qt::UserRole, QByteArray::fromStdString(key));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // "True" in any case or "1" ticks an item, and a missing value reads as "False".
        item->setCheckState(SameTextAscii(value, "True") || value == "1" ? Qt::Checked : Qt::Unchecked);
    }
    connect(this, &QListWidget::itemChanged, this, &TInterfaceCheckListBox::ItemTicked);
}

void TInterfaceCheckListBox::ItemTicked(QListWidgetItem* item) {
    Guarded(data_, [&] {
        TInterfaceComponentManager* manager = Manager();
        if (!manager || !item)
            return;
        manager->Save();
        const std::string& script = manager->ScriptFile();
        // If the caption's section no longer exists, the user is told and nothing is written.
        if (!SectionExists(script, data_->Caption)) {
            manager->Ui().ShowInfo(kNoCheckListSectionMessage);
            return;
        }
        if (count() == 0)
            return;
        manager->Save();
        const std::string key = item->data(Qt::UserRole).toByteArray().toStdString();
        // A tick is written as "1" and an untick as "0" under the item's original key.
        IniWriteString(script, data_->Caption, key, item->checkState() == Qt::Checked ? "1" : "0");
    });
}

// ---- type 10 --------------------------------------------------------------------

TInterfaceJanWeblabel::TInterfaceJanWeblabel(QWidget* parent, TComponentData& record)
    : QLabel(parent), InterfaceComponentLink(this, record) {
    ApplyRecord(20, 18);
    FillWithLight(*this);
    setTextFormat(Qt::PlainText);
    setText(ForUser(record.Caption));
    QFont linkFont = font();
    linkFont.setUnderline(true);
    setFont(linkFont);
    QPalette linkPalette = palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    setPalette(linkPalette);
    setCursor(Qt::PointingHandCursor);
    // Option 0 is the address, with its "#$x" markers turned into line breaks. It also replaces
    // the tooltip that ApplyRecord set.
    address_ = ForUser(ExpandLineBreaks(record.Option(0)));
    setToolTip(address_);
}

void TInterfaceJanWeblabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    TInterfaceComponentManager* manager = Manager();
    // Only a left click outside design mode opens the address, and only if there is one.
    if (manager && !manager->DesignMode() && event->button() == Qt::LeftButton && !address_.isEmpty())
        manager->OpenAddress(address_);
}

// ---- type 11 --------------------------------------------------------------------

TInterfaceRadioButton::TInterfaceRadioButton(QWidget* parent, TComponentData& record)
    : QRadioButton(parent), InterfaceComponentLink(this, record) {
    ApplyRecord(40, 18);
    // Which radio button is chosen is the interface's rule, not the parent's.
    setAutoExclusive(false);
    FillWithLight(*this);
    setText(ForUser(record.Caption));
    ShowValue();
    connect(this, &QRadioButton::clicked, this, &TInterfaceRadioButton::Clicked);
}

void TInterfaceRadioButton::ShowValue() {
    if (data_)
        setChecked(SameTextAscii(data_->Option(0), "True"));
}

// Clicking a checked button leaves it checked, so a click can only turn a radio button on.
void TInterfaceRadioButton::nextCheckState() {
    if (!isChecked())
        setChecked(true);
}

void TInterfaceRadioButton::Clicked() {
    Guarded(data_, [&] {
        TInterfaceComponentManager* manager = Manager();
        if (!manager)
            return;
        if (isChecked()) {
            // Turning one on turns off every other radio-button record of the owner, in its record
            // and its widget. Only records whose value really changes are marked dirty.
            for (TComponentData* other : manager->RecordsOfType(ctRadioButton)) {
                if (other == data_)
                    continue;
                if (other->Option(0) != "False") {
                    other->SetOption(0, "False");
                    other->MarkDirty();
                }
                // Records without a live radio-button widget are only updated in their record.
                if (auto* button = qobject_cast<QRadioButton*>(other->Control))
                    button->setChecked(false);
            }
            data_->SetOption(0, "True");
        } else {
            data_->SetOption(0, "False");
        }
        data_->MarkDirty();
        // The section runs after all values are settled, so it sees only this button as "True".
        RunClickSection(*data_);
    });
}

// ---- type 12 --------------------------------------------------------------------

TInterfaceBevel::TInterfaceBevel(QWidget* parent, TComponentData& record)
    : QFrame(parent), InterfaceComponentLink(this, record) {
    ApplyRecord(40, 18);
    setFrameStyle(QFrame::Box | QFrame::Raised);
    // A frame drawn round other controls must not take their clicks; the
    // designer still has to pick it.
    if (!record.DesignMode)
        setAttribute(Qt::WA_TransparentForMouseEvents);
}

// ---- type 13 --------------------------------------------------------------------

TInterfaceFileBox::TInterfaceFileBox(QWidget* parent, TComponentData& record)
    : QFrame(parent), InterfaceComponentLink(this, record), edit_(new QLineEdit(this)), button_(new QToolButton(this)) {
    // A record with no options is given "file" as its mode, so the browse button opens a file
    // picker.
    if (record.Options.empty())
        record.Options.emplace_back("file");
    ApplyRecord(50, 26);
    setMaximumHeight(30);
    // The record's height is replaced by 30 pixels, the maximum set just above.
    setGeometry(x(), y(), width(), 30);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette boxPalette = palette();
    boxPalette.setColor(QPalette::Window, boxPalette.color(QPalette::Base));
    setPalette(boxPalette);

    const QString name = ForUser(record.Name);
    // The parts' names are built from the record's name, so each file box's parts can be found by
    // name.
    button_->setObjectName(name + "button");
    button_->setMinimumSize(26, 24);
    button_->setIcon(StandardIcon(QStyle::SP_DirOpenIcon));
    button_->setToolTip("Click to select");
    edit_->setObjectName(name + "editbox");
    edit_->setMinimumSize(26, 18);
    edit_->setMaximumHeight(25);
    ShowValue();
    PlaceParts();

    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        Guarded(data_, [&] {
            if (!data_)
                return;
            std::string typed = FromUser(text);
            if (typed != data_->Caption) {
                data_->Caption = std::move(typed);
                edit_->setToolTip(text);
                data_->MarkDirty();
            }
        });
    });
    connect(button_, &QToolButton::clicked, this, [this] { Guarded(data_, [this] { Browse(); }); });
}

void TInterfaceFileBox::ShowValue() {
    if (!data_)
        return;
    edit_->setText(ForUser(data_->Caption));
    edit_->setToolTip(edit_->text());
}

void TInterfaceFileBox::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    PlaceParts();
}

void TInterfaceFileBox::PlaceParts() {
    // The parts follow the box as anchors would: the button keeps to the
    // right edge, the edit box stretches.
    const int grow = height() - 30;
    button_->setGeometry(width() - 29, 2, 26, 24 + grow);
    const bool designMode = data_ && data_->DesignMode;
    edit_->setGeometry(5, 4, std::max(0, width() - (designMode ? 50 : 36)), 18 + grow);
}

void TInterfaceFileBox::Browse() {
    TInterfaceComponentManager* manager = Manager();
    if (!manager)
        return;
    // The interface is saved before the picker opens.
    manager->Save();
    const QString folderBefore = QDir::currentPath();
    struct RestoreFolder {
        QString folder;
        // Runs on every way out of Browse, so the working folder after the pickers is always the
        // one from before.
        ~RestoreFolder() { QDir::setCurrent(folder); }
    } restore{folderBefore};

    // Any mode other than "dir", ignoring case, picks a file starting from the current caption.
    if (!SameTextAscii(data_->Option(0), "dir")) {
        if (std::optional<std::string> file = manager->Ui().PickFile("Open file..", "All Files|*", data_->Caption, false))
            TakePath(*file);
        return;
    }
    std::optional<std::string> folder = manager->Ui().PickFolder("Folder", data_->Caption);
    if (!folder || folder->empty())
        return;
    // A chosen folder always ends in a separator: "C:/x" is stored as "C:/x/".
    if (folder->back() != '/' && folder->back() != '\\')
        *folder += '/';
    TakePath(*folder);
}

void TInterfaceFileBox::TakePath(const std::string& path) {
    if (!data_)
        return;
    // The path becomes the caption, is shown in the edit and marks the interface dirty.
    data_->Caption = path;
    ShowValue();
    data_->MarkDirty();
}

// ---- type 14 --------------------------------------------------------------------

TInterfaceRadioGroup::TInterfaceRadioGroup(QWidget* parent, TComponentData& record)
    : QGroupBox(parent), InterfaceComponentLink(this, record), group_(new QButtonGroup(this)) {
    ApplyRecord(0, 0);
    setTitle(ForUser(record.Caption));
    auto* column = new QVBoxLayout(this);
    // The last option is the chosen index and the ones before it are the items. For example,
    // {"A","B","1"} makes two buttons with B chosen.
    const std::size_t items = record.Options.empty() ? 0 : record.Options.size() - 1;
    for (std::size_t i = 0; i < items; ++i) {
        auto* button = new QRadioButton(ForUser(record.Options[i]), this);
        column->addWidget(button);
        group_->addButton(button, static_cast<int>(i));
    }
    ShowValue();
    connect(group_, &QButtonGroup::idClicked, this, &TInterfaceRadioGroup::Chosen);
}

void TInterfaceRadioGroup::ShowValue() {
    if (!data_)
        return;
    const int index = data_->Options.empty() ? -1 : StrToIntDef(data_->Options.back(), -1);
    // An index that names no button, such as -1 or a non-number, leaves every button unchecked.
    if (QAbstractButton* button = group_->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so exclusivity is turned
    // off while clearing and on again afterwards.
    group_->setExclusive(false);
    for (QAbstractButton* button : group_->buttons())
        button->setChecked(false);
    group_->setExclusive(true);
}

// Gives -1 when no button is checked.
int TInterfaceRadioGroup::ItemIndex() const { return group_->checkedId(); }

QList<QRadioButton*> TInterfaceRadioGroup::Items() const { return findChildren<QRadioButton*>(); }

void TInterfaceRadioGroup::Chosen(int index) {
    Guarded(data_, [&] {
        if (!data_)
            return;
        // The current bounds are taken back into the record, so the rebuilt line also keeps any
        // move or resize.
        data_->ReadBounds();
        // The chosen index replaces the last option, keeping the items before it.
        if (!data_->Options.empty())
            data_->Options.pop_back();
        data_->Options.push_back(IntToStr(index));
        data_->MarkDirty();
    });
}

// ---- the factory ------------------------------------------------------------------

QWidget* CreateInterfaceControl(QWidget* parent, TComponentData& data) {
    switch (data.ControlType) {
        case ctLabeledEdit: return new TInterfaceLabeledEdit(parent, data);
        case ctLabel: return new TInterfaceLabel(parent, data);
        case ctSpinEdit: return new TInterfaceSpinEdit(parent, data);
        case ctCheckBox: return new TInterfaceCheckBox(parent, data);
        case ctComboBox: return new TInterfaceComboBox(parent, data);
        case ctImage: return new TInterfaceImage(parent, data);
        case ctRichEdit: return new TInterfaceRichEdit(parent, data);
        case ctBitBtn: return new TInterfaceBitBtn(parent, data);
        case ctCheckListBox: return new TInterfaceCheckListBox(parent, data);
        case ctWebLabel: return new TInterfaceJanWeblabel(parent, data);
        case ctRadioButton: return new TInterfaceRadioButton(parent, data);
        case ctBevel: return new TInterfaceBevel(parent, data);
        case ctFileBox: return new TInterfaceFileBox(parent, data);
        case ctRadioGroup: return new TInterfaceRadioGroup(parent, data);
        // An unknown type gets no widget, and the caller receives null.
        default: return nullptr;
    }
}

}  // namespace qs
