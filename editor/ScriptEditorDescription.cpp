// The Description tab: the header fields of [Main], the author's logo and the
// contact button.
#include "widgets/PasteSafeTextEdit.h"
#include "widgets/ScriptLogo.h"
#include "convert/PluginName.h"
#include "editor/ScriptEditor.h"

#include "engine/IniCommands.h"
#include "engine/NodeData.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"
#include "platform/Numbers.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "services/ScriptAttachments.h"
#include "services/ScriptIniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qs {

namespace {

// Eleven entries 0 to 10 followed by ten entries -1 to -10, as BuildDescriptionPage adds them,
// make 21; the stored Level is the combo index, so index 11 shows "-1" and index 20 shows "-10".
constexpr int kLevelEntries = 21;
constexpr const char* kLogoKey = "Logo";
constexpr const char* kDefaultLogoFile = "authorlogo.jpg";
// The label is fixed at this size and scales its pixmap, so a logo of any size is drawn into a 90
// by 90 square.
constexpr int kLogoSize = 90;

}  // namespace

// True only when the script has an extension and ContainsTextAnsi finds it in the joined list, so
// "x.script" passes and a file with no extension never does.
bool WritesLevelKeys(const std::string& scriptFile) {
    const std::string extension = ExtractFileExt(scriptFile);
    return !extension.empty() && ContainsTextAnsi(".script.link.project.inf", extension);
}

// Gives an empty QUrl for anything that is not a usable mail or web address. A text with '@' and
// no "://" becomes a mailto URL, and any "mailto:" the user typed is taken off first so the scheme
// is not doubled. Any other text must parse strictly as http or https with a host.
QUrl ContactUrl(const QString& contact) {
    const QString text = contact.trimmed();
    if (text.isEmpty())
        return {};
    if (text.contains('@') && !text.contains("://")) {
        QString address = text;
        if (address.startsWith("mailto:", Qt::CaseInsensitive))
            address = address.mid(7);
        QUrl url;
        url.setScheme("mailto");
        url.setPath(address);
        return url.isValid() ? url : QUrl();
    }
    QString address = text;
    if (address.startsWith("www.", Qt::CaseInsensitive))
        address = "http://" + address;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Rejecting every scheme but http and https keeps file and other local schemes from reaching
    // the desktop.
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
        return {};
    return url;
}

// Creates the Description widgets into the member pointers and lays them out. Once added, the page
// and its layouts own the widgets. The member widgets must exist before DescriptionLoad or
// DescriptionSave runs, since both use them without checks.
QWidget* TPluginEdit::BuildDescriptionPage() {
    auto* page = new QWidget;
    page->setObjectName("tshDescription");
    auto makeLine = [](const char* name) {
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        return edit;
    };
    auto makeMemo = [](const char* name) {
        auto* memo = new PasteSafeTextEdit;
        memo->setObjectName(name);
        return memo;
    };
    edScriptTitle_ = makeLine("edScriptTitle");
    edScriptDescription_ = makeMemo("edScriptDescription");
    edScriptDate_ = makeLine("edScriptDate");
    edScriptVersion_ = makeLine("edScriptVersion");
    edScriptAuthor_ = makeLine("edScriptAuthor");
    edScriptContact_ = makeLine("edScriptContact");
    edScriptCredits_ = makeMemo("edScriptCredits");

    cbScriptLevel_ = new QComboBox;
    cbScriptLevel_->setObjectName("cbScriptLevel");
    // The index equals the stored Level: indexes 0 to 10 show 0 to 10, and index 10 + k shows -k.
    for (int i = 0; i <= 10; ++i)
        cbScriptLevel_->addItem(QString::number(i));
    for (int i = -1; i >= -10; --i)
        cbScriptLevel_->addItem(QString::number(i));
    // No entries are added here. DescriptionLoad bounds Download_Level by the count at load time,
    // so with an empty list every stored value selects nothing.
    cbScriptProfile_ = new QComboBox;
    cbScriptProfile_->setObjectName("cbScriptProfile");

    imgScriptLogo_ = new QLabel;
    imgScriptLogo_->setObjectName("imgScriptLogo");
    imgScriptLogo_->setFixedSize(kLogoSize, kLogoSize);
    imgScriptLogo_->setScaledContents(true);
    // The default picture shows until ShowLogo loads the script's own logo.
    imgScriptLogo_->setPixmap(DefaultScriptLogo());
    auto* btnLogoSelect = new QPushButton("...");
    btnLogoSelect->setObjectName("btnLogoSelect");
    auto* btnLogoClear = new QPushButton("X");
    btnLogoClear->setObjectName("btnLogoClear");
    auto* btnContact = new QPushButton("@");
    btnContact->setObjectName("btnContact");
    // Each handler runs inside Guard, in the same way as the handlers on the other pages.
    connect(btnLogoSelect, &QPushButton::clicked, this, [this] { Guard([this] { SelectLogo(); }); });
    connect(btnLogoClear, &QPushButton::clicked, this, [this] { Guard([this] { ClearLogo(); }); });
    connect(btnContact, &QPushButton::clicked, this, [this] { Guard([this] { OpenContact(); }); });

    lblVersion_ = new QLabel;
    auto* form = new QFormLayout;
    form->addRow("Title", edScriptTitle_);
    form->addRow("Description", edScriptDescription_);
    form->addRow("Date", edScriptDate_);
    // The caption of the Version row is a member label, not fixed text, so its text can be set
    // outside this method.
    form->addRow(lblVersion_, edScriptVersion_);
    form->addRow("Author", edScriptAuthor_);
    auto* contactRow = new QHBoxLayout;
    contactRow->addWidget(edScriptContact_, 1);
    contactRow->addWidget(btnContact);
    form->addRow("Contact", contactRow);
    form->addRow("Credits", edScriptCredits_);
    form->addRow("Level", cbScriptLevel_);
    form->addRow("Download", cbScriptProfile_);

    auto* logoColumn = new QVBoxLayout;
    logoColumn->addWidget(imgScriptLogo_);
    auto* logoButtons = new QHBoxLayout;
    logoButtons->addWidget(btnLogoSelect);
    logoButtons->addWidget(btnLogoClear);
    logoColumn->addLayout(logoButtons);
    logoColumn->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(form, 1);
    top->addLayout(logoColumn);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(LeaveButton(2));
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    return page;
}

// Fills the fields from the script header. The title comes from [Main] Title and falls back to
// ReadPluginName when that key is empty. It also sets chkProtected_ and chkNoWarn_, which belong
// to the Options page, so BuildOptionsPage must have run first.
void TPluginEdit::DescriptionLoad() {
    logger_.Debug("Loading script description");
    TNodeData header;
    header.FileName = scriptFile_;
    ReadScriptHeader(header);
    std::string title = IniRead(scriptFile_, "Main", "Title");
    if (title.empty())
        title = ReadPluginName(scriptFile_);

    edScriptTitle_->setText(FromScript(title));
    edScriptDescription_->setPlainText(FromScript(ReadDescription(scriptFile_)));
    edScriptAuthor_->setText(FromScript(header.Author));
    edScriptContact_->setText(FromScript(header.Contact));
    edScriptCredits_->setPlainText(FromScript(header.Credits));
    edScriptDate_->setText(FromScript(header.Date));
    edScriptVersion_->setText(QString::number(header.Version));
    chkProtected_->setChecked(header.Mandatory);
    chkNoWarn_->setChecked(header.NoWarning);
    ShowLogo();

    // A stored value outside the lists selects nothing and is kept as it is.
    loadedLevel_ = header.Level >= 0 && header.Level < kLevelEntries ? header.Level : -1;
    loadedProfile_ = header.Download_Level >= 0 && header.Download_Level < cbScriptProfile_->count()
                         ? header.Download_Level
                         : -1;
    // An index of -1 clears the selection.
    cbScriptLevel_->setCurrentIndex(loadedLevel_);
    cbScriptProfile_->setCurrentIndex(loadedProfile_);

    // Every field starts unmodified, so DescriptionSave writes only the fields the user edits
    // after this load.
    for (QLineEdit* edit : {edScriptTitle_, edScriptDate_, edScriptVersion_, edScriptAuthor_, edScriptContact_})
        edit->setModified(false);
    for (QPlainTextEdit* memo : {edScriptDescription_, edScriptCredits_})
        memo->document()->setModified(false);
}

// Writes to [Main] only the fields whose modified flag is set, and clears each flag after its
// write, so a second save with no new edits writes nothing.
void TPluginEdit::DescriptionSave() {
    logger_.Debug("Saving script description");
    auto writeLine = [this](QLineEdit* edit, const char* key) {
        if (!edit->isModified())
            return;
        IniWriteString(scriptFile_, "Main", key, ToScript(edit->text()));
        edit->setModified(false);
    };
    writeLine(edScriptTitle_, "Title");
    if (edScriptDescription_->document()->isModified()) {
        WriteDescription(scriptFile_, ToScript(edScriptDescription_->toPlainText()));
        edScriptDescription_->document()->setModified(false);
    }
    writeLine(edScriptDate_, "Date");

    // The version is parsed on every save, even when unchanged. For text such as "1a", the throw
    // stops the save after Title, Description and Date are written, and Author, Contact, Credits
    // and the levels stay unwritten.
    std::int32_t version = 0;
    if (!TryStrToInt(ToScript(edScriptVersion_->text()), version))
        throw TabChangeAbortException("Invalid script version");
    if (edScriptVersion_->isModified()) {
        // The parsed number is written, not the raw text.
        IniWriteString(scriptFile_, "Main", "Version", IntToStr(version));
        edScriptVersion_->setModified(false);
    }
    writeLine(edScriptAuthor_, "Author");
    writeLine(edScriptContact_, "Contact");
    if (edScriptCredits_->document()->isModified()) {
        IniWriteString(scriptFile_, "Main", "Credits", ToScript(edScriptCredits_->toPlainText()));
        edScriptCredits_->document()->setModified(false);
    }

    // Every write rewrites the whole script without its comments, so the
    // levels are written only when the user chose another entry.
    if (!WritesLevelKeys(scriptFile_))
        return;
    // A profile of -1 means no selection and is never written. Comparing with loadedProfile_ and
    // then updating it makes repeated saves of the same pick write nothing.
    const int profile = cbScriptProfile_->currentIndex();
    if (profile >= 0 && profile != loadedProfile_) {
        IniWriteString(scriptFile_, "Main", "Download_Level", IntToStr(profile));
        loadedProfile_ = profile;
    }
    const int level = cbScriptLevel_->currentIndex();
    if (level >= 0 && level != loadedLevel_) {
        IniWriteString(scriptFile_, "Main", "Level", IntToStr(level));
        loadedLevel_ = level;
    }
}

// No attachment, or bytes that QPixmap cannot decode, leave the picture null, and the default logo
// is shown instead.
void TPluginEdit::ShowLogo() {
    QPixmap picture;
    if (const std::optional<std::string> bytes = AuthorLogoBytes(scriptFile_))
        picture.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<uint>(bytes->size()));
    imgScriptLogo_->setPixmap(picture.isNull() ? DefaultScriptLogo() : picture);
}

// Does nothing without a script or when the user cancels the picker. The old logo and its Logo key
// are removed before the new picture is encoded. If encoding fails, ShowLogo shows only what
// AuthorLogoBytes still finds, which may be the default.
void TPluginEdit::SelectLogo() {
    if (scriptFile_.empty())
        return;
    const std::optional<std::string> file =
        ui_.PickFile("Select a picture", "Pictures|*.jpg;*.jpeg;*.gif;*.bmp;*.png;*.ico|All files|*", "", false);
    if (!file)
        return;
    const std::string oldLogo = IniRead(scriptFile_, kAuthorFolder, kLogoKey);
    if (!oldLogo.empty()) {
        DeleteAttachedFile(scriptFile_, kAuthorFolder, oldLogo);
        IniDeleteKey(scriptFile_, kAuthorFolder, kLogoKey);
    }
    if (!EncodeFile(*file, scriptFile_, kAuthorFolder)) {
        ui_.ShowError("The picture could not be attached: " + *file);
        ShowLogo();
        return;
    }
    AddAttachmentFolder(scriptFile_, kAuthorFolder);
    // Only the file's name is stored, without its folder.
    IniWriteString(scriptFile_, kAuthorFolder, kLogoKey, ExtractFileName(*file));
    ShowLogo();
}

// Removes the logo named by the Logo key. With no key, it removes an attachment stored under the
// default logo name if one exists. The view is reset to the default picture either way.
void TPluginEdit::ClearLogo() {
    if (scriptFile_.empty())
        return;
    const std::string logo = IniRead(scriptFile_, kAuthorFolder, kLogoKey);
    if (!logo.empty()) {
        DeleteAttachedFile(scriptFile_, kAuthorFolder, logo);
        IniDeleteKey(scriptFile_, kAuthorFolder, kLogoKey);
    } else if (SectionExists(scriptFile_, EncodedFileSection(kAuthorFolder, kDefaultLogoFile))) {
        DeleteAttachedFile(scriptFile_, kAuthorFolder, kDefaultLogoFile);
    }
    imgScriptLogo_->setPixmap(DefaultScriptLogo());
}

// Contact texts come from downloaded scripts: only web and mail addresses
// are handed to the desktop, never a file or program.
void TPluginEdit::OpenContact() {
    // An empty URL means ContactUrl rejected the text, so nothing opens. When hooks.openUrl is
    // set, it replaces the desktop call.
    const QUrl url = ContactUrl(edScriptContact_->text());
    if (url.isEmpty())
        return;
    if (hooks.openUrl)
        hooks.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

}  // namespace qs
