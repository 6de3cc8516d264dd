/*
 * Lays out one script's window by hand: a logo and three plain labels in a fixed 100-pixel header,
 * and below them a scroll area whose surface holds the controls TInterfaceComponentManager builds
 * from the script. OpenScript fills the header and the controls from the file. resizeEvent keeps
 * the header fixed and gives the interface the rest, and closeEvent asks the manager to save.
 * RunScriptWindow runs one such window in an event loop until it closes.
 */
#include "app/ScriptWindow.h"

#include "engine/StartUp.h"
#include "platform/FileSystem.h"
#include "platform/Numbers.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "services/ScriptAttachments.h"
#include "services/ScriptIniFile.h"
#include "widgets/InterfaceManager.h"
#include "widgets/QtText.h"
#include "widgets/QtUiHost.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

namespace qs {

namespace {

// The logo sits at (3, 3) and ends at 93, so the labels start at kTextLeft 100 and the interface
// at kHeaderHeight 100, clear of the header.
constexpr int kLogoSize = 90;
constexpr int kTextLeft = 100;
constexpr int kHeaderHeight = 100;

QLabel* NamedLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Plain text, so a title or description taken from the script is shown as written and never
    // read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Stays in place when the script has no author logo, when its bytes do not decode, or when the
// file is missing.
QPixmap PlainLogo() {
    QPixmap picture(kLogoSize, kLogoSize);
    picture.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter painter(&picture);
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    painter.drawRect(0, 0, kLogoSize - 1, kLogoSize - 1);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Quillstack"));
    return picture;
}

}  // namespace

ScriptWindow::ScriptWindow(ProgramContext& program, QWidget* parent)
    : QWidget(parent),
      program_(program),
      imgScriptLogo_(NamedLabel("imgScriptLogo", this)),
      lblScriptTitle_(NamedLabel("lblScriptTitle", this)),
      lblScriptDescription_(NamedLabel("lblScriptDescription", this)),
      lblScriptVersion_(NamedLabel("lblScriptVersion", this)),
      scrInterface_(new QScrollArea(this)),
      surface_(new QWidget) {
    setObjectName("ScriptWindow");
    imgScriptLogo_->setGeometry(3, 3, kLogoSize, kLogoSize);
    imgScriptLogo_->setScaledContents(true);
    imgScriptLogo_->setPixmap(PlainLogo());
    QFont bold = lblScriptTitle_->font();
    bold.setBold(true);
    lblScriptTitle_->setFont(bold);
    lblScriptDescription_->setWordWrap(true);
    lblScriptDescription_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scrInterface_->setObjectName("scrInterface");
    surface_->setObjectName("scrInterfaceSurface");
    scrInterface_->setWidget(surface_);
    scrInterface_->setWidgetResizable(true);
    interface_ = std::make_unique<TInterfaceComponentManager>(surface_, false, program_.state, program_.ui);
    resize(640, 480);
}

// The manager is reset in the body, while surface_ and the labels, deleted only by the QWidget
// base destructor, still exist.
ScriptWindow::~ScriptWindow() { interface_.reset(); }

void ScriptWindow::OpenScript(const std::string& scriptFile) {
    scriptFile_ = scriptFile;
    setWindowTitle(ToQString(ExtractFileName(scriptFile)));
    if (!FileExists(scriptFile))
        return;
    if (const std::optional<std::string> logo = AuthorLogoBytes(scriptFile)) {
        QPixmap picture;
        if (picture.loadFromData(reinterpret_cast<const uchar*>(logo->data()), static_cast<uint>(logo->size())))
            imgScriptLogo_->setPixmap(picture);
    }
    lblScriptTitle_->setText(ToQString(IniRead(scriptFile, "Main", "Title")));
    lblScriptDescription_->setText(
        ToQString(ReplaceTextAnsi(IniRead(scriptFile, "Main", "Description"), "#$x", "\n")));
    // Version is trimmed and read as a number with 1 as default: " 3 " shows "v.3", and an empty
    // or non-numeric value shows "v.1".
    lblScriptVersion_->setText(
        ToQString("v." + std::to_string(StrToIntDef(Trim(IniRead(scriptFile, "Main", "Version")), 1))));

    interface_->LoadFromFile(scriptFile);
    interface_->CreateControls(true);
    // The surface gets a minimum size covering its visible direct children plus 10 pixels, so the
    // scroll area scrolls once the window is smaller. A control at (20, 30) sized 100 by 25 has
    // right 119 and bottom 54, giving 129 by 64; with no visible control the minimum is 0 by 0.
    QRect bounds;
    for (QWidget* child : surface_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isHidden())
            bounds = bounds.united(child->geometry());
    surface_->setMinimumSize(bounds.isNull() ? QSize(0, 0) : QSize(bounds.right() + 10, bounds.bottom() + 10));
}

// The logo and the labels keep their places; the interface takes the rest.
void ScriptWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width never falls below 10; at a window width of 640 the labels get 537.
    const int textWidth = std::max(width() - kTextLeft - 3, 10);
    lblScriptTitle_->setGeometry(kTextLeft, 3, textWidth, 20);
    lblScriptDescription_->setGeometry(kTextLeft, 24, textWidth, 52);
    lblScriptVersion_->setGeometry(kTextLeft, 77, textWidth, 18);
    scrInterface_->setGeometry(0, kHeaderHeight, width(), std::max(height() - kHeaderHeight, 10));
}

void ScriptWindow::closeEvent(QCloseEvent* event) {
    interface_->Save();
    QWidget::closeEvent(event);
}

int RunScriptWindow(ProgramContext& program, const std::string& scriptFile, int argc, char** argv) {
    // An existing application is reused and one is made only when none exists; it outlives the
    // window, which lives in the inner block below.
    std::unique_ptr<QApplication> application;
    if (!QApplication::instance())
        application = std::make_unique<QApplication>(argc, argv);
    program.state.options.AutoSave = 1;
    int status = 0;
    {
        ScriptWindow window(program);
        // Only a QtUiHost gets the window as owner, and it is given a null owner again before the
        // window is destroyed at the block's end.
        if (auto* host = dynamic_cast<QtUiHost*>(&program.ui))
            host->SetOwner(&window);
        window.OpenScript(scriptFile);
        window.showNormal();
        status = QApplication::exec();
        if (auto* host = dynamic_cast<QtUiHost*>(&program.ui))
            host->SetOwner(nullptr);
    }
    return status;
}

}  // namespace qs
