// The Tools page that chooses the program's language and edits its texts.
#include "app/ToolsPageRules.h"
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

constexpr const char* kDefaultLanguage = "_default";
/// Marks a row that had no "=" (kept as it was, never matched by a lookup).
constexpr int kHasValueRole = Qt::UserRole;

}  // namespace

LanguagePage::LanguagePage(ProgramContext& program, ToolsHost& host, QWidget* parent)
    : QWidget(parent), program_(program), host_(host) {
    setObjectName("tshLanguage");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    languages_ = new QListWidget(this);
    languages_->setObjectName("lstLanguages");
    left->addWidget(languages_, 1);
    auto* save = new QPushButton(tr("Save"), this);
    save->setObjectName("btnLanguageSave");
    auto* create = new QPushButton(tr("New"), this);
    create->setObjectName("btnLanguageNew");
    left->addWidget(save);
    left->addWidget(create);
    layout->addLayout(left);
    grid_ = new QTableWidget(0, 2, this);
    grid_->setObjectName("grdLanguage");
    grid_->setHorizontalHeaderLabels({tr("Number"), tr("Text")});
    grid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid_, 1);

    connect(languages_, &QListWidget::currentTextChanged, this, [this](const QString& name) {
        if (!filling_ && !name.isEmpty())
            Language_Click(FromQString(name, TextForm::Utf8));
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
    // "_default.txt" always holds the program's own texts, even after a hand edit.
    if (ForceDirectories(folder))
        TLangMan::ExportDefaultLanguage(LanguageFilePath(baseDir, kDefaultLanguage));
    const std::vector<std::string> names = ListLanguageFiles(folder);
    filling_ = true;
    languages_->clear();
    for (const std::string& name : names)
        languages_->addItem(ToQString(name));
    filling_ = false;

    std::string language = program_.settings.ReadLanguage();
    if (std::find(names.begin(), names.end(), language) == names.end())
        language = kDefaultLanguage;
    SelectListed(language);
    Language_Click(language);
    program_.lang.ReadList(LanguageFilePath(baseDir, kDefaultLanguage), LangTable::Default);
}

void LanguagePage::SelectListed(const std::string& language) {
    filling_ = true;
    const auto found = languages_->findItems(ToQString(language), Qt::MatchExactly);
    languages_->setCurrentItem(found.isEmpty() ? nullptr : found.front());
    filling_ = false;
}

bool LanguagePage::Language_Click(const std::string& language) {
    const std::string file = LanguageFilePath(program_.state.BaseDir, language);
    if (!FileExists(file))
        return false;
    program_.state.LanguageName = language;
    program_.lang.LoadCompletedLanguage(file);
    FillGrid();
    if (host_.languageChanged)
        host_.languageChanged();
    program_.settings.WriteLanguage(language);
    return true;
}

void LanguagePage::FillGrid() {
    std::vector<std::string> rows;
    program_.lang.GetList(rows, LangTable::Active);
    grid_->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const std::string& row = rows[static_cast<size_t>(i)];
        const size_t equals = row.find('=');
        auto* name = new QTableWidgetItem(ToQString(row.substr(0, equals)));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        name->setData(kHasValueRole, equals != std::string::npos);
        grid_->setItem(i, 0, name);
        grid_->setItem(i, 1,
                       new QTableWidgetItem(ToQString(equals == std::string::npos ? "" : row.substr(equals + 1))));
    }
}

std::vector<std::string> LanguagePage::GridRows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < grid_->rowCount(); ++i) {
        const QTableWidgetItem* name = grid_->item(i, 0);
        const QTableWidgetItem* text = grid_->item(i, 1);
        if (!name)
            continue;
        // Language files are Windows-1252 text.
        std::string row = FromQString(name->text(), TextForm::Ansi);
        if (name->data(kHasValueRole).toBool())
            row += "=" + FromQString(text ? text->text() : QString(), TextForm::Ansi);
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
    program_.lang.SetList(GridRows(), LangTable::Active);
    program_.lang.SaveList(file, LangTable::Active);
    if (!FileExists(file)) {
        program_.ui.ShowError(file + " was not created!");
        return false;
    }
    return true;
}

void LanguagePage::Language_Save() {
    const QListWidgetItem* current = languages_->currentItem();
    const std::string language = current ? FromQString(current->text(), TextForm::Utf8) : kDefaultLanguage;
    if (!SaveRowsAs(language))
        return;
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
    if (!SaveRowsAs(language))
        return;
    if (languages_->findItems(ToQString(language), Qt::MatchExactly).isEmpty())
        languages_->addItem(ToQString(language));
    SelectListed(language);
    Language_Click(language);
}

}  // namespace qs
