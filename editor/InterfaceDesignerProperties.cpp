// The designer's tool panel: the name list, the add and remove buttons, and
// one property page per control type. Every change the user makes on a page
// goes into the selected line at once, marks it changed and remakes the
// control so that it shows the new line.
#include "editor/InterfaceDesigner.h"
#include "widgets/PasteSafeTextEdit.h"

#include "editor/ScriptEditor.h"
#include "engine/UiHost.h"
#include "platform/Numbers.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "services/ScriptAttachments.h"
#include "widgets/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qs {

namespace {

// Description and pattern pairs split by '|', handed to ui_.PickFile by the picture page.
constexpr const char* kImageFilter =
    "All supported images|*.jpg;*.gif;*.bmp;*.ico;*.emf;*.wmf|JPG image|*.jpg|Animated GIF image (*.gif)|*.gif|"
    "Bitmap image (*.bmp)|*.bmp|Icon file (*.ico)|*.ico|Enhanced Metafile Format image (*.emf)|*.emf|"
    "wmf image (*.wmf)|*.wmf";
// Filter of the text-file page's Load button.
constexpr const char* kTextFilter =
    "All supported formats (*.txt;*.rtf)|*.txt;*.rtf|Text files (*.txt)|*.txt|Rich Text Format (*.rtf)|*.rtf|"
    "All files (*.*)|*.*";
// The button glyph accepts bitmap files only.
constexpr const char* kButtonImageFilter = "Bitmap image (*.bmp)|*.bmp";

using Data = TComponentData;

std::string CaptionOf(const Data& data) { return data.Caption; }

bool SetCaption(Data& data, const std::string& text) {
    data.Caption = text;
    return true;
}

/// Option n (1 is the first) as a text field.
std::function<std::string(const Data&)> OptionGetter(std::size_t number) {
    // Option numbers here start at 1, as on the page, while Option and SetOption take 0-based
    // indexes, so OptionGetter(1) reads Option(0).
    return [number](const Data& data) { return data.Option(number - 1); };
}

std::function<bool(Data&, const std::string&)> OptionSetter(std::size_t number) {
    return [number](Data& data, const std::string& text) {
        data.SetOption(number - 1, text);
        return true;
    };
}

/// A whole-number option; other texts are ignored.
std::function<bool(Data&, const std::string&)> NumberSetter(std::size_t number) {
    // A text that is not a whole number returns false, so ChangeSelected neither marks nor remakes
    // the line and the old value stays; a valid text such as "12" is stored as typed.
    return [number](Data& data, const std::string& text) {
        std::int32_t value = 0;
        if (!TryStrToInt(text, value))
            return false;
        data.SetOption(number - 1, text);
        return true;
    };
}

/// The section a check box or radio button runs (option 2); an emptied
/// section that is the last option goes.
bool SetClickSection(Data& data, const std::string& text) {
    // Example: emptying {"False", "Run"} gives {"False"}; with {"False", "Run", "True"} the slot
    // is emptied instead, keeping the no-progress flag third; with fewer than two options an empty
    // text changes nothing.
    if (text.empty() && data.Options.size() == 2)
        data.Options.pop_back();
    else if (!text.empty() || data.Options.size() > 2)
        data.SetOption(1, text);
    return true;
}

bool NoProgressOf(const Data& data) {
    // Needs a third option; a missing or unreadable value counts as off.
    return data.Options.size() >= 3 && TextAsBoolean(data.Option(2)).value_or(false);
}

// The flag is the third option (index 2).
void SetNoProgress(Data& data, bool on) { data.SetOption(2, on ? "True" : "False"); }

std::string JoinLines(const std::vector<std::string>& lines) {
    // Lines are joined with '\n' between them and none at the end, matching the memo's plain text.
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\n" : "") + lines[i];
    return text;
}

/// The lines of a memo, without empty ones.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    // A '\n' is appended so the last line is flushed, and '\r' is dropped, so "a\r\n\r\nb" gives
    // {"a", "b"}.
    for (char c : text + "\n") {
        if (c == '\r')
            continue;
        if (c != '\n') {
            line += c;
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        line.clear();
    }
    return lines;
}

}  // namespace

QWidget* InterfaceDesigner::BuildToolPanel() {
    auto* panel = new QWidget;
    panel->setObjectName("pnlInterfaceTools");
    panel->setMinimumWidth(230);
    auto* layout = new QVBoxLayout(panel);

    layout->addWidget(new QLabel("Components"));
    cbComponents_ = new QComboBox;
    cbComponents_->setObjectName("cbComponents");
    layout->addWidget(cbComponents_);
    // activated fires only for user picks, so changing the list's current item in code does not
    // reselect; the row is taken as the manager's item index, and out-of-range rows are ignored.
    connect(cbComponents_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < manager_->Count())
            Select(&manager_->Items(static_cast<std::size_t>(index)));
    });

    auto* buttons = new QHBoxLayout;
    btnAdd_ = new QPushButton("Add..");
    btnAdd_->setObjectName("btnAddComponent");
    btnRemove_ = new QPushButton("Remove");
    btnRemove_->setObjectName("btnRemoveComponent");
    buttons->addWidget(btnAdd_);
    buttons->addWidget(btnRemove_);
    layout->addLayout(buttons);
    connect(btnAdd_, &QPushButton::clicked, this, [this] { AddComponent(); });
    connect(btnRemove_, &QPushButton::clicked, this, [this] { RemoveComponent(); });

    layout->addWidget(new QLabel("Properties"));
    properties_ = new QStackedWidget;
    properties_->setObjectName("pgProperties");
    emptyPage_ = new QWidget;
    emptyPage_->setObjectName("pgNone");
    // The empty page goes in first; ShowComponentProperties shows it when nothing is selected or
    // no page fits the type.
    properties_->addWidget(emptyPage_);
    BuildPropertyPages();
    layout->addWidget(properties_);

    chkVisible_ = new QCheckBox("Visible");
    chkVisible_->setObjectName("chkComponentVisible");
    layout->addWidget(chkVisible_);
    // clicked, unlike toggled, fires only for the user, so ShowComponentProperties setting the box
    // does not write the line back.
    connect(chkVisible_, &QCheckBox::clicked, this, [this](bool on) {
        ChangeSelected([on](Data& data) {
            data.Visible = on;
            return true;
        });
    });
    layout->addWidget(new QLabel("Tooltip"));
    edTooltip_ = new QLineEdit;
    edTooltip_->setObjectName("edComponentTooltip");
    layout->addWidget(edTooltip_);
    // textEdited ignores setText, so filling the field does not count as a change.
    connect(edTooltip_, &QLineEdit::textEdited, this, [this](const QString& text) {
        ChangeSelected([this, text](Data& data) {
            data.Tooltip = FromText(text);
            return true;
        });
    });

    auto* grow = new QHBoxLayout;
    auto* wider = new QPushButton("Wider");
    wider->setObjectName("btnGrowHorizontal");
    auto* taller = new QPushButton("Taller");
    taller->setObjectName("btnGrowVertical");
    grow->addWidget(wider);
    grow->addWidget(taller);
    layout->addLayout(grow);
    connect(wider, &QPushButton::clicked, this, [this] { GrowHorizontal(); });
    connect(taller, &QPushButton::clicked, this, [this] { GrowVertical(); });
    layout->addStretch();
    return panel;
}

// Each block registers one control type's page with Page, which stores it in pages_ under that
// type; the getters fill the fields from the line and the setters write what the user enters back.
void InterfaceDesigner::BuildPropertyPages() {
    {
        PropertyPage& page = Page(ctLabeledEdit, "pgTextBox");
        LineField(page, "edTextBoxTitle", "Title", CaptionOf, SetCaption);
        LineField(page, "edTextBoxText", "Text", OptionGetter(1), OptionSetter(1));
    }
    {
        PropertyPage& page = Page(ctLabel, "pgTextLabel");
        // Line breaks in the caption are expanded for the memo and collapsed again when written.
        MemoField(
            page, "memLabelText", "Text", [](const Data& data) { return ExpandLineBreaks(data.Caption); },
            [](Data& data, const std::string& text) {
                data.Caption = CollapseLineBreaks(text);
                return true;
            });
        // The size list is editable; a typed size that is not a whole number is ignored by
        // NumberSetter.
        ChoiceField(page, "cbLabelSize", "Size", {"6", "8", "9", "10", "11", "12", "14", "16", "18", "20", "24", "36"},
                    true, OptionGetter(1), NumberSetter(1));
        // Option 2 reads as Bold when it matches "bold" and as Normal otherwise; the setter stores
        // the chosen item's text.
        ChoiceField(
            page, "cbLabelStyle", "Normal/Bold", {"Normal", "Bold"}, false,
            [](const Data& data) { return std::string(SameTextAscii(data.Option(1), "bold") ? "Bold" : "Normal"); },
            OptionSetter(2));
    }
    {
        // All four fields go through NumberSetter, so each keeps its last whole number while the
        // user types anything else.
        PropertyPage& page = Page(ctSpinEdit, "pgNumberBox");
        LineField(page, "edNumberValue", "Value", OptionGetter(1), NumberSetter(1));
        LineField(page, "edNumberMin", "Min", OptionGetter(2), NumberSetter(2));
        LineField(page, "edNumberMax", "Max", OptionGetter(3), NumberSetter(3));
        LineField(page, "edNumberStep", "Increase rate", OptionGetter(4), NumberSetter(4));
    }
    {
        PropertyPage& page = Page(ctCheckBox, "pgCheckBox");
        LineField(page, "edCheckBoxTitle", "Title", CaptionOf, SetCaption);
        // Option 1 shows True only when it matches "True"; anything else, including no option at
        // all, shows False.
        ChoiceField(
            page, "cbCheckBoxState", "Default state", {"False", "True"}, false,
            [](const Data& data) { return std::string(SameTextAscii(data.Option(0), "True") ? "True" : "False"); },
            OptionSetter(1));
        // Option 2 is the section and option 3 the no-progress flag; SetClickSection keeps the
        // section's slot when a flag follows it.
        LineField(page, "edCheckBoxSection", "Section to run", OptionGetter(2), SetClickSection);
        CheckField(page, "chkCheckBoxNoProgress", "No Progress Show", NoProgressOf, SetNoProgress);
    }
    {
        PropertyPage& page = Page(ctComboBox, "pgComboBox");
        // Every option is an item; SplitLines drops blank lines, so an emptied memo leaves no
        // options.
        MemoField(
            page, "memComboItems", "One option per line", [](const Data& data) { return JoinLines(data.Options); },
            [](Data& data, const std::string& text) {
                data.Options = SplitLines(text);
                return true;
            });
    }
    {
        PropertyPage& page = Page(ctRadioGroup, "pgRadioGroup");
        LineField(page, "edRadioGroupTitle", "Title", CaptionOf, SetCaption);
        // The last option is the chosen item and stays out of the memo; e.g. {"A", "B", "1"} shows
        // "A\nB", and typing "A\nB\nC" stores {"A", "B", "C", "1"}; with no options the chosen
        // value starts as "-1".
        MemoField(
            page, "memRadioGroupItems", "One option per line",
            [](const Data& data) {
                std::vector<std::string> items = data.Options;
                if (!items.empty())
                    items.pop_back();
                return JoinLines(items);
            },
            [](Data& data, const std::string& text) {
                const std::string chosen = data.Options.empty() ? "-1" : data.Options.back();
                data.Options = SplitLines(text);
                data.Options.push_back(chosen);
                return true;
            });
    }
    {
        PropertyPage& page = Page(ctImage, "pgImage");
        // These actions run through ButtonField, so what they throw reaches the user via Guard.
        ButtonField(page, "btnImageLoad", "Load..", [this] { LoadAttachment(true); });
        ButtonField(page, "btnImageClear", "Clear", [this] { ClearAttachment(true); });
        ButtonField(page, "btnImageFit", "Resize to fit", [this] { ResizeImageToFit(); });
    }
    {
        PropertyPage& page = Page(ctRichEdit, "pgTextFile");
        ButtonField(page, "btnTextFileLoad", "Load..", [this] { LoadAttachment(false); });
        ButtonField(page, "btnTextFileClear", "Clear", [this] { ClearAttachment(false); });
    }
    {
        PropertyPage& page = Page(ctBitBtn, "pgButton");
        LineField(page, "edButtonTitle", "Title", CaptionOf, SetCaption);
        LineField(page, "edButtonSection", "Section to run", OptionGetter(1), [](Data& data, const std::string& text) {
            // Without a section the button has nothing to run, so its glyph
            // and page flag go with it rather than one of them becoming the section.
            if (text.empty())
                data.Options.clear();
            else
                data.SetOption(0, text);
            return true;
        });
        // The flag is read from the last option, and only when there are at least two; with fewer
        // than three, SetOption is asked for the third slot before the last option takes the flag.
        CheckField(
            page, "chkButtonNoProgress", "No Progress Show",
            [](const Data& data) { return data.Options.size() > 1 && SameTextAscii(data.Options.back(), "True"); },
            [](Data& data, bool on) {
                if (data.Options.size() < 3)
                    data.SetOption(2, "");
                data.Options.back() = on ? "True" : "False";
            });
        ButtonField(page, "btnButtonImageLoad", "Load image", [this] { LoadButtonImage(); });
        ButtonField(page, "btnButtonImageClear", "Clear image", [this] { ClearButtonImage(); });
    }
    {
        PropertyPage& page = Page(ctCheckListBox, "pgCheckList");
        // The check list keeps its section in the caption, not in an option.
        LineField(page, "edCheckListSection", "Section", CaptionOf, SetCaption);
    }
    {
        PropertyPage& page = Page(ctWebLabel, "pgWebLabel");
        LineField(page, "edWebLabelTitle", "Web link title", CaptionOf, SetCaption);
        // The web path is option 1, expanded and collapsed like the label text.
        MemoField(
            page, "memWebLabelPath", "Web path", [](const Data& data) { return ExpandLineBreaks(data.Option(0)); },
            [](Data& data, const std::string& text) {
                data.SetOption(0, CollapseLineBreaks(text));
                return true;
            });
    }
    {
        PropertyPage& page = Page(ctRadioButton, "pgRadioButton");
        LineField(page, "edRadioButtonTitle", "Title", CaptionOf, SetCaption);
        LineField(page, "edRadioButtonSection", "Section to run", OptionGetter(2), SetClickSection);
        CheckField(page, "chkRadioButtonNoProgress", "No Progress Show", NoProgressOf, SetNoProgress);
    }
    // The bevel has no fields; its empty page still replaces the previous control's page.
    Page(ctBevel, "pgBevel");
    {
        PropertyPage& page = Page(ctFileBox, "pgFileBox");
        // Option 1 holds "dir" or "file"; anything not matching "dir" shows as File.
        ChoiceField(
            page, "cbFileBoxKind", "File/Directory", {"File", "Directory"}, false,
            [](const Data& data) { return std::string(SameTextAscii(data.Option(0), "dir") ? "Directory" : "File"); },
            [](Data& data, const std::string& text) {
                data.SetOption(0, text == "Directory" ? "dir" : "file");
                return true;
            });
    }
}

// ---- field helpers --------------------------------------------------------------------

InterfaceDesigner::PropertyPage& InterfaceDesigner::Page(std::int32_t type, const char* name) {
    // at() throws std::out_of_range for a type outside the 15 slots instead of writing past the
    // array.
    PropertyPage& page = pages_.at(static_cast<std::size_t>(type));
    page.page = new QWidget;
    page.page->setObjectName(name);
    page.form = new QFormLayout(page.page);
    // Adding the page to the stack hands it to the stack, which owns and deletes it.
    properties_->addWidget(page.page);
    return page;
}

QLineEdit* InterfaceDesigner::LineField(PropertyPage& page, const char* name, const QString& label, TextGetter get,
                                        TextSetter set) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    page.form->addRow(label, edit);
    // The filler uses setText, which does not emit textEdited, so filling never writes back.
    page.fillers.push_back([this, edit, get](const Data& data) { edit->setText(ToText(get(data))); });
    connect(edit, &QLineEdit::textEdited, this, [this, set](const QString& text) {
        // A setter returning false leaves the line unmarked, as NumberSetter does for non-numbers.
        ChangeSelected([this, set, text](Data& data) { return set(data, FromText(text)); });
    });
    return edit;
}

QPlainTextEdit* InterfaceDesigner::MemoField(PropertyPage& page, const char* name, const QString& label,
                                             TextGetter get, TextSetter set) {
    auto* memo = new PasteSafeTextEdit;
    memo->setObjectName(name);
    memo->setMaximumHeight(120);
    page.form->addRow(label, memo);
    page.fillers.push_back([this, memo, get](const Data& data) { memo->setPlainText(ToText(get(data))); });
    // textChanged also fires for setPlainText during a fill; ChangeSelected drops it while
    // filling_ is set, and each keystroke otherwise rewrites the whole field.
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memo, set] {
        ChangeSelected([this, memo, set](Data& data) { return set(data, FromText(memo->toPlainText())); });
    });
    return memo;
}

QComboBox* InterfaceDesigner::ChoiceField(PropertyPage& page, const char* name, const QString& label,
                                          const QStringList& items, bool editable, TextGetter get, TextSetter set) {
    auto* choice = new QComboBox;
    choice->setObjectName(name);
    choice->setEditable(editable);
    choice->addItems(items);
    page.form->addRow(label, choice);
    page.fillers.push_back([this, choice, get](const Data& data) {
        const QString text = ToText(get(data));
        // An editable box takes any text; a fixed one selects the matching item, or none (index
        // -1) when the line holds an unlisted value.
        if (choice->isEditable())
            choice->setCurrentText(text);
        else
            choice->setCurrentIndex(choice->findText(text));
    });
    auto changed = [this, set](const QString& text) {
        ChangeSelected([this, set, text](Data& data) { return set(data, FromText(text)); });
    };
    // currentTextChanged reports each typed character of the editable box; textActivated reports
    // user picks only.
    if (editable)
        connect(choice, &QComboBox::currentTextChanged, this, changed);
    else
        connect(choice, &QComboBox::textActivated, this, changed);
    return choice;
}

QCheckBox* InterfaceDesigner::CheckField(PropertyPage& page, const char* name, const QString& label,
                                         std::function<bool(const TComponentData&)> get,
                                         std::function<void(TComponentData&, bool)> set) {
    auto* check = new QCheckBox(label);
    check->setObjectName(name);
    page.form->addRow(check);
    // setChecked does not emit clicked, so filling never writes back.
    page.fillers.push_back([check, get](const Data& data) { check->setChecked(get(data)); });
    connect(check, &QCheckBox::clicked, this, [this, set](bool on) {
        // The setter cannot refuse, so a click always marks and remakes the line.
        ChangeSelected([set, on](Data& data) {
            set(data, on);
            return true;
        });
    });
    return check;
}

QPushButton* InterfaceDesigner::ButtonField(PropertyPage& page, const char* name, const QString& text,
                                            std::function<void()> action) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    page.form->addRow(button);
    // Guard catches what the button's action throws and shows it to the user.
    connect(button, &QPushButton::clicked, this, [this, action] { Guard(action); });
    return button;
}

// ---- showing and changing the selected line ------------------------------------------

void InterfaceDesigner::ShowComponentProperties() {
    // While filling_ is set, fields that signal on changes made in code reach ChangeSelected and
    // are dropped there.
    filling_ = true;
    const bool any = selected_ != nullptr;
    btnRemove_->setEnabled(any);
    chkVisible_->setEnabled(any);
    edTooltip_->setEnabled(any);
    const PropertyPage* page = nullptr;
    // Only a type within pages_ that has a built page shows a page; any other type, or no
    // selection, shows the empty page.
    if (any && selected_->ControlType >= 0 && static_cast<std::size_t>(selected_->ControlType) < pages_.size())
        page = &pages_[static_cast<std::size_t>(selected_->ControlType)];
    if (page && page->page) {
        properties_->setCurrentWidget(page->page);
        // Each filler writes its field from the selected line, in the order the fields were made.
        for (const Filler& fill : page->fillers)
            fill(*selected_);
    } else {
        properties_->setCurrentWidget(emptyPage_);
    }
    chkVisible_->setChecked(any && selected_->Visible);
    edTooltip_->setText(any ? ToText(selected_->Tooltip) : QString());
    filling_ = false;
}

void InterfaceDesigner::ChangeSelected(const std::function<bool(TComponentData&)>& change) {
    // Changes made during a fill, or with nothing selected, are dropped.
    if (filling_ || !selected_)
        return;
    Guard([&] {
        // The focused field is noted before the remake, because FollowTarget shows the frame and
        // the frame takes the focus.
        QWidget* typing = QApplication::focusWidget();
        TComponentData& data = *selected_;
        // A refused text changes nothing: no mark and no remake.
        if (!change(data))
            return;
        // Marking makes the manager write this line into the script on its next save.
        data.MarkDirty();
        RemakeControl(data);
        frame_->FollowTarget();
        // The frame takes the focus when it shows again; the user goes on typing.
        if (typing && typing != frame_)
            typing->setFocus(Qt::OtherFocusReason);
    });
}

// ---- attached pictures and texts -------------------------------------------------------

bool InterfaceDesigner::AttachInterfaceFile(const std::string& file, const std::string& replacedName) {
    const std::string& script = editor_.ScriptFile();
    const std::string name = ExtractFileName(file);
    // Returns false when the name is not plain, when encoding fails, or when an exception is
    // thrown and logged. Encoding runs before anything is deleted, so a failed encode keeps the
    // old attachment.
    try {
        // Attaching replaces an attachment of the same name.
        if (!IsPlainAttachmentName(name) || !EncodeFile(file, script, kInterfaceAttachmentFolder))
            return false;
        // The old file goes, unless the new one took its place.
        if (!replacedName.empty() && !SameTextAscii(replacedName, "none") && !SameTextAnsi(replacedName, name) &&
            IsPlainAttachmentName(replacedName) &&
            AttachedFileExists(script, kInterfaceAttachmentFolder, replacedName))
            DeleteAttachedFile(script, kInterfaceAttachmentFolder, replacedName);
        return true;
    } catch (const std::exception& e) {
        logger_.ErrorException("Attaching " + file + " failed", e);
        return false;
    }
}

// Only a control of the matching kind can load, and a cancelled pick (no file) does nothing.
void InterfaceDesigner::LoadAttachment(bool picture) {
    const std::int32_t type = picture ? ctImage : ctRichEdit;
    if (!selected_ || selected_->ControlType != type)
        return;
    const std::optional<std::string> file = picture ? ui_.PickFile("Open image..", kImageFilter, "", false)
                                                    : ui_.PickFile("Open a Text file", kTextFilter, "", false);
    if (!file)
        return;
    // The record is held in a local because RefreshDesigner(true) runs in between; Select then
    // frames the same record again.
    TComponentData* data = selected_;
    // The old caption names the file being replaced.
    if (!AttachInterfaceFile(*file, data->Caption)) {
        ui_.ShowError(picture ? kAttachImageError : kAttachTextError);
        return;
    }
    // The caption becomes the attached file's bare name.
    data->Caption = ExtractFileName(*file);
    data->MarkDirty();
    // The line is written into the script at once, not on leaving the tab, and the designer is
    // refreshed so the control shows the new file.
    manager_->Save();
    RefreshDesigner(true);
    Select(data);
}

void InterfaceDesigner::ClearAttachment(bool picture) {
    // Works only for a control of the kind the button belongs to.
    if (!selected_ || selected_->ControlType != (picture ? ctImage : ctRichEdit))
        return;
    ChangeSelected([this, picture](Data& data) {
        const std::string& script = editor_.ScriptFile();
        // A picture's file is deleted when it exists and has a plain name; for a text file the
        // attachment stays and only the caption changes.
        if (picture && !SameTextAscii(data.Caption, "none") && IsPlainAttachmentName(data.Caption) &&
            AttachedFileExists(script, kInterfaceAttachmentFolder, data.Caption))
            DeleteAttachedFile(script, kInterfaceAttachmentFolder, data.Caption);
        // "none" marks an empty attachment and is never deleted as a file.
        data.Caption = "none";
        return true;
    });
}

void InterfaceDesigner::ResizeImageToFit() {
    // Only a TInterfaceImage holding a picture can be fitted.
    auto* image = selected_ ? dynamic_cast<TInterfaceImage*>(selected_->Control) : nullptr;
    if (!image || !image->HasPicture())
        return;
    const QSize size = image->pixmap().size();
    // Example: a 120x80 picture sets Width 120 and Height 80 on the line before the control is
    // remade.
    ChangeSelected([size](Data& data) {
        data.Width = size.width();
        data.Height = size.height();
        return true;
    });
    // The line takes the geometry the control ended up with.
    if (selected_) {
        // ReadBounds copies the remade control's actual geometry back into the line, and the
        // scroll ranges follow the new size.
        selected_->ReadBounds();
        frame_->FollowTarget();
        UpdateScrollRanges();
    }
}

void InterfaceDesigner::LoadButtonImage() {
    if (!selected_ || selected_->ControlType != ctBitBtn)
        return;
    const std::optional<std::string> file = ui_.PickFile("Open image..", kButtonImageFilter, "", false);
    if (!file)
        return;
    TComponentData* data = selected_;
    // An empty replaced name means an earlier glyph file is never deleted here.
    if (!AttachInterfaceFile(*file, std::string())) {
        ui_.ShowError(kAttachImageError);
        return;
    }
    // The glyph is option 2 (index 1); the section stays in option 1.
    data->SetOption(1, ExtractFileName(*file));
    data->MarkDirty();
    manager_->Save();
    RefreshDesigner(true);
    Select(data);
}

void InterfaceDesigner::ClearButtonImage() {
    // Needs a glyph slot; a line with fewer than two options has none to clear.
    if (!selected_ || selected_->ControlType != ctBitBtn || selected_->Options.size() < 2)
        return;
    ChangeSelected([](Data& data) {
        // The slot is emptied, not removed, so the no-progress flag keeps its third place.
        data.Options[1].clear();
        return true;
    });
}

}  // namespace qs
