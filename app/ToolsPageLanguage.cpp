// The Tools page that chooses the program's language and edits its texts.
#include "app/ToolsPageRules.h"
#include "app/Captions.h"
#include "app/ToolsPages.h"
#include "engine/LanguageManager.h"
#include "engine/StartUp.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qs {

namespace {

// The language that is used when the saved setting names no listed file; its file is written from
// the built-in texts when missing.
constexpr const char* kDefaultLanguage = "_default";
/// Marks a row that had no "=" (kept as it was, never matched by a lookup).
constexpr int kHasValueRole = Qt::UserRole;
/// A listed language's file name as the bytes it has on disk.
constexpr int kLanguageNameRole = Qt::UserRole;

std::string LanguageOf(const QListWidgetItem* item) {
    const QByteArray name = item->data(kLanguageNameRole).toByteArray();
    // Built with the explicit size so the bytes round-trip exactly, including any zero bytes.
    return std::string(name.constData(), static_cast<size_t>(name.size()));
}

QListWidgetItem* NewLanguageItem(const std::string& language) {
    auto* item = new QListWidgetItem(ToQString(language));
    item->setData(kLanguageNameRole, QByteArray(language.data(), static_cast<qsizetype>(language.size())));
    return item;
}

}  // namespace

LanguagePage::LanguagePage(ProgramContext& program, ToolsHost& host, QWidget* parent)
    : QWidget(parent), program_(program), host_(host) {
    setObjectName("tshLanguage");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    languages_ = new QListWidget(this);
    languages_->setObjectName("lstLanguages");
    left->addWidget(languages_, 1);
    auto* save = Captioned(new QPushButton(tr("Save"), this), "!#1186");
    save->setObjectName("btnLanguageSave");
    auto* create = Captioned(new QPushButton(tr("New"), this), "!#1187");
    create->setObjectName("btnLanguageNew");
    left->addWidget(save);
    left->addWidget(create);
    layout->addLayout(left);
    grid_ = new QTableWidget(0, 2, this);
    grid_->setObjectName("grdLanguage");
    grid_->setHorizontalHeaderLabels({tr("Number"), tr("Text")});
    TagHeaders(grid_, {"!#1188", "!#1189"});
    grid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid_, 1);

    connect(languages_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
        // While filling_ is set the list is changed in code (clear, addItem, setCurrentItem), and
        // those changes must not load a language or rewrite the setting.
        if (!filling_ && current)
            Language_Click(LanguageOf(current));
    });
    connect(save, &QPushButton::clicked, this, &LanguagePage::Language_Save);
    connect(create, &QPushButton::clicked, this, &LanguagePage::Language_New);
}

void LanguagePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        Language_FindFiles();
}

void LanguagePage::Language_FindFiles() {
    const std::string& baseDir = program_.state.BaseDir;
    const std::string folder = LanguageFolder(baseDir);
    // Written only when missing: the user may have saved edits of "_default" there.
    const std::string defaultFile = LanguageFilePath(baseDir, kDefaultLanguage);
    // If the folder cannot be created nothing is exported, and the list below may then lack
    // "_default".
    if (!FileExists(defaultFile) && ForceDirectories(folder))
        TLangMan::ExportDefaultLanguage(defaultFile);
    const std::vector<std::string> names = ListLanguageFiles(folder);
    filling_ = true;
    languages_->clear();
    for (const std::string& name : names)
        languages_->addItem(NewLanguageItem(name));
    filling_ = false;

    std::string language = program_.settings.ReadLanguage();
    // A saved language whose file is gone falls back to "_default", so the list and the grid never
    // point at a missing file.
    if (std::find(names.begin(), names.end(), language) == names.end())
        language = kDefaultLanguage;
    // The selection is set with the signal suppressed, so the language is loaded exactly once by
    // the explicit call that follows.
    SelectListed(language);
    Language_Click(language);
    // The default table is reloaded after the active language, from the "_default" file, which may
    // now hold the user's saved edits.
    program_.lang.LoadCompletedTable(LanguageFilePath(baseDir, kDefaultLanguage), LangTable::Default);
}

void LanguagePage::SelectListed(const std::string& language) {
    filling_ = true;
    languages_->setCurrentItem(FindListed(language));
    filling_ = false;
}

QListWidgetItem* LanguagePage::FindListed(const std::string& language) const {
    for (int i = 0; i < languages_->count(); ++i)
        if (LanguageOf(languages_->item(i)) == language)
            return languages_->item(i);
    return nullptr;
}

bool LanguagePage::Language_Click(const std::string& language) {
    const std::string file = LanguageFilePath(program_.state.BaseDir, language);
    // A missing file changes nothing: name, form, grid and setting keep the previous language and
    // false is returned.
    if (!FileExists(file))
        return false;
    program_.state.LanguageName = language;
    // The grid shows and saves the rows in the file's own form, so a save keeps its encoding.
    form_ = TextFormOf(ReadFileBytes(file).value_or(std::string()));
    program_.lang.LoadCompletedLanguage(file);
    FillGrid();
    if (host_.languageChanged)
        host_.languageChanged();
    // Written last, so the setting only names a language whose file was found and loaded.
    program_.settings.WriteLanguage(language);
    return true;
}

void LanguagePage::FillGrid() {
    std::vector<std::string> rows;
    program_.lang.GetList(rows, LangTable::Active);
    grid_->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const std::string& row = rows[static_cast<size_t>(i)];
        // Only the first "=" splits: "1179=a=b" shows "1179" and "a=b"; a row without "=" shows
        // whole in the first column with an empty text cell.
        const size_t equals = row.find('=');
        auto* name = new QTableWidgetItem(ToQString(row.substr(0, equals), form_));
        // The number column is read-only because the number is the key the texts are looked up by.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        // GridRows reads this to rebuild rows without "=" exactly as they were.
        name->setData(kHasValueRole, equals != std::string::npos);
        grid_->setItem(i, 0, name);
        grid_->setItem(i, 1,
                       new QTableWidgetItem(ToQString(equals == std::string::npos ? "" : row.substr(equals + 1), form_)));
    }
}

std::vector<std::string> LanguagePage::GridRows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < grid_->rowCount(); ++i) {
        const QTableWidgetItem* name = grid_->item(i, 0);
        const QTableWidgetItem* text = grid_->item(i, 1);
        if (!name)
            continue;
        std::string row = FromQString(name->text(), form_);
        // A row that had no "=" stays without it, so text typed into its second cell is dropped:
        // "; note" with text "x" saves as "; note".
        if (name->data(kHasValueRole).toBool())
            row += "=" + FromQString(text ? text->text() : QString(), form_);
        rows.push_back(row);
    }
    return rows;
}

bool LanguagePage::SaveRowsAs(const std::string& language) {
    const std::string folder = LanguageFolder(program_.state.BaseDir);
    if (!ForceDirectories(folder)) {
        program_.ui.ShowError("Failed to create " + folder);
        return false;
    }
    const std::string file = LanguageFilePath(program_.state.BaseDir, language);
    // The active table is replaced by the grid before saving, so the program uses the edited texts
    // even before they are reloaded.
    program_.lang.SetList(GridRows(), LangTable::Active);
    program_.lang.SaveList(file, LangTable::Active);
    // Success is judged only by the file existing afterwards, since the save call gives no result.
    if (!FileExists(file)) {
        program_.ui.ShowError(file + " was not created!");
        return false;
    }
    return true;
}

void LanguagePage::Language_Save() {
    const QListWidgetItem* current = languages_->currentItem();
    // With nothing selected the edits go to "_default".
    const std::string language = current ? LanguageOf(current) : kDefaultLanguage;
    if (!SaveRowsAs(language))
        return;
    // Reloading from the saved file sets the form and grid from what was written and tells the
    // host about the texts.
    Language_Click(language);
    program_.ui.ShowInfo("Saved changes to " + LanguageFilePath(program_.state.BaseDir, language) + "!");
}

void LanguagePage::Language_New() {
    const auto typed = program_.ui.InputBox("Language", "Name of the new language?", "");
    if (!typed)
        return;
    // A name left empty by the cleaning would make a file called ".txt".
    const std::string language = CleanLanguageName(*typed);
    if (language.empty()) {
        program_.ui.ShowError("Please write a valid filename!");
        return;
    }
    // The new language starts as a copy of the rows now in the grid, edits included, saved under
    // the new name.
    if (!SaveRowsAs(language))
        return;
    // A name already listed, e.g. typing an existing language again, overwrites that file and adds
    // no second item.
    if (!FindListed(language))
        languages_->addItem(NewLanguageItem(language));
    SelectListed(language);
    Language_Click(language);
}

}  // namespace qs
