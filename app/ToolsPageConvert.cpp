// The Tools page that turns other tools' plugins and plain text files into
// script lines, and saves them as a script.
#include "app/ToolsPageRules.h"
#include "widgets/PasteSafeTextEdit.h"
#include "app/Captions.h"
#include "app/ToolsPages.h"
#include "convert/PluginToScript.h"
#include "engine/ScriptFunctions.h"
#include "engine/StartUp.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qs {

namespace {

// Each item shows only the file name; its full path is kept under this role and read back by
// Convert.
constexpr int kPathRole = Qt::UserRole;
// Index 0 of the type box is the plugin entry; any other index is treated as text files.
constexpr int kPluginType = 0;

QPushButton* NamedButton(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

FileDropList::FileDropList(QWidget* parent) : QListWidget(parent) {
    setAcceptDrops(true);
    // Drops only: items cannot be dragged out of or moved within the list.
    setDragDropMode(QAbstractItemView::DropOnly);
}

void FileDropList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// Accepting on move as well as on enter keeps URL drags allowed while the cursor travels over the
// list.
void FileDropList::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void FileDropList::dropEvent(QDropEvent* event) {
    // Only local files are kept; a drop carrying none is left unaccepted and emits nothing.
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    emit filesDropped(files);
}

ConvertPage::ConvertPage(ProgramContext& program, ToolsHost& host, QWidget* parent)
    : QWidget(parent), program_(program), host_(host) {
    setObjectName("tshConvert");
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    type_ = new QComboBox(this);
    type_->setObjectName("cbConvertType");
    type_->addItems({QStringLiteral("VexaPE plugin (*.inf)"), QStringLiteral("*.txt")});
    tools->addWidget(type_);
    QPushButton* add = Captioned(NamedButton("btnConvertAdd", tr("Add files"), this), "!#1183");
    QPushButton* remove = Captioned(NamedButton("btnConvertRemove", tr("Remove"), this), "!#1131");
    QPushButton* convert = Captioned(NamedButton("btnConvert", tr("Convert"), this), "!#1126");
    QPushButton* save = Captioned(NamedButton("btnConvertSave", tr("Save"), this), "!#1186");
    for (QPushButton* button : {add, remove, convert, save})
        tools->addWidget(button);
    tools->addStretch(1);
    layout->addLayout(tools);
    files_ = new FileDropList(this);
    files_->setObjectName("lstConvertFiles");
    layout->addWidget(files_, 1);
    // No wrapping, so each script line shows as one row; the output gets twice the file list's
    // stretch.
    output_ = new PasteSafeTextEdit(this);
    output_->setObjectName("memConvertOutput");
    output_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(output_, 2);

    connect(add, &QPushButton::clicked, this, &ConvertPage::BrowseFiles);
    connect(remove, &QPushButton::clicked, this, &ConvertPage::RemoveSelected);
    connect(convert, &QPushButton::clicked, this, &ConvertPage::Convert);
    connect(save, &QPushButton::clicked, this, &ConvertPage::Save);
    connect(files_, &FileDropList::filesDropped, this, [this](const QStringList& dropped) {
        // Only files of the chosen type join the list; the others cannot be converted as it.
        const QString extension = type_->currentIndex() == kPluginType ? QStringLiteral(".inf") : QStringLiteral(".txt");
        std::vector<std::string> list;
        // The check ignores case, so "A.INF" joins when the plugin type is chosen; files added
        // through Add files are not filtered this way.
        for (const QString& file : dropped)
            if (file.endsWith(extension, Qt::CaseInsensitive))
                list.push_back(file.toStdString());
        AddFiles(list);
    });
}

void ConvertPage::AddFiles(const std::vector<std::string>& files) {
    // One icon provider is built once and shared by every call; the same file added twice gets two
    // items and is converted twice.
    static const QFileIconProvider icons;
    for (const std::string& file : files) {
        const QString path = QString::fromStdString(file);
        auto* item = new QListWidgetItem(icons.icon(QFileInfo(path)), QString::fromStdString(ExtractFileName(file)),
                                         files_);
        item->setData(kPathRole, path);
        item->setToolTip(path);
    }
}

void ConvertPage::BrowseFiles() {
    // With the text type chosen the dialog title reads "Add *.txt files..".
    AddFiles(host_.pickFiles("Add " + type_->currentText().toStdString() + " files..", "All files|*"));
}

// With no current row, currentRow is -1, takeItem returns null and deleting it does nothing.
void ConvertPage::RemoveSelected() { delete files_->takeItem(files_->currentRow()); }

void ConvertPage::Convert() {
    output_->clear();
    std::vector<std::string> lines;
    for (int i = 0; i < files_->count(); ++i) {
        const std::string file = files_->item(i)->data(kPathRole).toString().toStdString();
        std::vector<std::string> made;
        // Every listed file is converted with the type chosen now, whatever type it was added
        // under.
        if (type_->currentIndex() == kPluginType)
            ConvertInf(file, made, true);
        else
            TextFileToScriptLines(file, made);
        lines.insert(lines.end(), made.begin(), made.end());
    }
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\n";
    // The text form of the joined bytes is kept so Save turns the shown text back into the same
    // form. chop drops the last newline: lines "a" and "b" become "a\nb\n" and show as "a\nb";
    // with no lines there is nothing to drop.
    form_ = TextFormOf(bytes);
    QString text = ToQString(bytes);
    text.chop(1);
    output_->setPlainText(text);
}

bool ConvertPage::Save() {
    // An empty output box ends Save with false before any file dialog opens.
    if (output_->toPlainText().isEmpty())
        return false;
    auto file = program_.ui.PickFile("Save as..", "Script files|*.script|All Files|*", "", true);
    if (!file)
        return false;
    // A name without an extension gets ".script": "out" becomes "out.script", while "out.txt"
    // keeps its own.
    if (ExtractFileExt(*file).empty())
        *file += ".script";
    std::vector<std::string> lines;
    // The box is read as shown, so edits made after Convert are saved too; the lines are joined
    // with CR LF and written atomically, and a failed write reports the file and returns false.
    for (const QString& line : output_->toPlainText().split('\n'))
        lines.push_back(FromQString(line, form_));
    if (!WriteFileAtomic(*file, JoinLinesCrLf(lines))) {
        program_.ui.ShowError("Failed to create " + *file);
        return false;
    }
    return true;
}

}  // namespace qs
