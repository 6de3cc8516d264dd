// The editor's API menu: a project can name an API file of its own whose
// sections become entries of the editor's command menu.
#include "app/MainWindow.h"

#include "editor/ScriptEditor.h"
#include "engine/LineExpansion.h"
#include "engine/ScriptLogger.h"
#include "engine/ScriptRunner.h"
#include "engine/StartUp.h"
#include "platform/CommaText.h"
#include "platform/FileSystem.h"
#include "platform/QSException.h"
#include "services/ParamEscapes.h"
#include "services/ScriptIniFile.h"
#include "widgets/QtText.h"

#include <QAction>
#include <QMenu>

namespace qs {

namespace {

/// The value of a project variable; nothing when the project does not define it.
std::optional<std::string> Defined(const std::string& name, const RunVariables& vars) {
    std::string value = ExpandParameter(name, vars);
    if (value == name)
        return std::nullopt;
    return DecodeParam(value);
}

}  // namespace

void TForm1::ApiMenu(const std::string& projectFile) {
    QMenu* menu = editor_ ? editor_->TemplateMenu() : nullptr;
    if (!menu)
        return;
    if (apiSeparator_) {
        menu->removeAction(apiSeparator_);
        delete apiSeparator_;
        apiSeparator_ = nullptr;
    }
    if (apiMenu_) {
        menu->removeAction(apiMenu_->menuAction());
        delete apiMenu_.data();
    }
    if (projectFile.empty() || !FileExists(projectFile))
        return;

    // A light run of the project gives its variables; nothing it logs is shown.
    TLogList scratch;
    RunSettings settings;
    settings.projectFileOrFolder = projectFile;
    settings.lightMode = true;
    TScriptRunner runner(program_.services, scratch, settings);
    runner.Vars.RebuildVariables();
    const std::optional<std::string> api = Defined("%API%", runner.Vars);
    if (!api)
        return;
    const std::optional<std::string> definitions = Defined("%APIDEF%", runner.Vars);
    if (!definitions)
        return;
    const std::optional<std::string> subMenus = Defined("%APISUBDEF%", runner.Vars);

    apiSeparator_ = menu->addSeparator();
    auto* top = new QMenu(ToQString(*definitions), menu);
    FillApiMenu(*top, *api, *definitions);
    if (subMenus) {
        for (const std::string& section : SplitCommaText(*subMenus)) {
            if (section.empty())
                continue;
            FillApiMenu(*top->addMenu(ToQString(section)), *api, section);
        }
    }
    menu->addMenu(top);
    apiMenu_ = top;
}

// Every "name=text" line of the section inserts its text into the editor.
void TForm1::FillApiMenu(QMenu& menu, const std::string& apiFile, const std::string& section) {
    std::vector<std::string> lines;
    try {
        ReadSection(apiFile, section, lines, true);
    } catch (const QSException&) {
        return;  // a missing or unreadable API file gives an empty menu
    }
    for (const std::string& line : lines) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == line.size())
            continue;
        const std::string text = line.substr(equals + 1);
        QAction* item = menu.addAction(ToQString(line.substr(0, equals)));
        connect(item, &QAction::triggered, this, [this, text] {
            if (editor_)
                editor_->APIClick(text);
        });
    }
}

}  // namespace qs
