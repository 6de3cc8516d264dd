/*
 * Implements the engine's user-interface host on Qt: message, input and file dialogs parented to
 * the owner widget or the active window, and forwarding of progress, status, log and interface
 * events to the Views a build window hands over through SetViews. Engine text enters QString
 * through ToQString and returns through FromQString. Each Views member is checked before use, so
 * an empty one makes the matching call do nothing, and SelectedScriptFile then returns an empty
 * string. Wait cursors are counted in busyDepth_ so that each one pushed is popped, by the
 * destructor at the latest.
 */
#include "widgets/QtUiHost.h"

#include "platform/CommaText.h"
#include "platform/Text.h"
#include "widgets/ProgressBars.h"
#include "widgets/QtText.h"
#include "widgets/ScreenFit.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <algorithm>

namespace qs {

namespace {

// Maps the engine's dialog kind to a Qt icon; the NoIcon after the switch is reached only for a
// value outside the four listed.
QMessageBox::Icon IconOf(DialogType type) {
    switch (type) {
    case DialogType::Information: return QMessageBox::Information;
    case DialogType::Warning: return QMessageBox::Warning;
    case DialogType::Error: return QMessageBox::Critical;
    case DialogType::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

// Parts are read in pairs, description then masks, and semicolons between masks become spaces.
// Example: "Text|*.txt;*.log|All" gives "Text (*.txt *.log)", and the unpaired "All" is dropped by
// the i + 1 < size test.
QString DialogFilter(const std::string& filter) {
    const std::vector<std::string> parts = SplitString(filter, '|');
    QStringList entries;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = ToQString(parts[i + 1]);
        masks.replace(';', ' ');
        entries << ToQString(parts[i]) + " (" + masks + ")";
    }
    return entries.join(";;");
}

QtUiHost::QtUiHost(QWidget* owner) : owner_(owner) {}

// Pops every wait cursor still pushed, so a host destroyed during a build leaves no override
// cursor behind.
QtUiHost::~QtUiHost() {
    while (busyDepth_ > 0) SetBusyCursor(false);
}

void QtUiHost::SetViews(Views views) { views_ = std::move(views); }
void QtUiHost::SetOwner(QWidget* owner) { owner_ = owner; }

// The owner when one was given, else whatever window is active when the dialog opens, which may be
// null.
QWidget* QtUiHost::Owner() const { return owner_ ? owner_ : QApplication::activeWindow(); }

namespace {

/// A message box whose text scrolls when it is too long for the screen.
QMessageBox::StandardButton AskWithBox(QWidget* owner, QMessageBox::Icon icon, const std::string& text,
                                       QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, QApplication::applicationName(), ToQString(text), buttons, owner);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        ScrollTextWhenLarge(*label);
    // An exec result of -1 is taken as Cancel.
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

}  // namespace

void QtUiHost::ShowInfo(const std::string& text) {
    AskWithBox(Owner(), QMessageBox::Information, text, QMessageBox::Ok);
}

void QtUiHost::ShowWarning(const std::string& text) {
    AskWithBox(Owner(), QMessageBox::Warning, text, QMessageBox::Ok);
}

void QtUiHost::ShowError(const std::string& text) { AskWithBox(Owner(), QMessageBox::Critical, text, QMessageBox::Ok); }

// Only an explicit Yes gives true; No or any other close gives false.
bool QtUiHost::AskYesNo(const std::string& text) {
    return AskWithBox(Owner(), QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

namespace {

/// The count-down's number and bar get a row of their own between the text
/// and the buttons of the box's grid, so the layout keeps them apart.
void PlaceAboveButtons(QMessageBox& box, QLabel& number, QProgressBar& bar) {
    // If the box's layout is not a grid or its button box is not found, index stays -1 and the row
    // is simply appended to the box's layout.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* buttons = box.findChild<QDialogButtonBox*>();
    const int index = grid && buttons ? grid->indexOf(buttons) : -1;
    auto* row = new QWidget(&box);
    row->setObjectName("CountDown");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(&number);
    line->addWidget(&bar, 1);
    if (index < 0) {
        box.layout()->addWidget(row);
        return;
    }
    // The buttons' cell is read and they are taken out. The count-down row takes their row across
    // all columns, and the buttons go back one row lower with their old column and spans.
    int at = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(index, &at, &column, &rows, &columns);
    grid->removeWidget(buttons);
    grid->addWidget(row, at, 0, 1, grid->columnCount());
    grid->addWidget(buttons, at + 1, column, rows, columns);
}

}  // namespace

// A message box that counts down on a bar below its text and answers with
// the default when time runs out; the rest of the program stays live.
bool QtUiHost::TimedMessageDialog(DialogType type, bool yesNoButtons, const std::string& text, int seconds,
                                  bool defaultAnswer) {
    // The QPointer becomes null if the box is destroyed while events are processed below, which
    // both the loop and the final check test.
    QPointer<QMessageBox> box = new QMessageBox(IconOf(type), QApplication::applicationName(), ToQString(text),
                                                yesNoButtons ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                                                Owner());
    // This function deletes the box itself, so a box closed by the user still exists for
    // clickedButton to be read.
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        ScrollTextWhenLarge(*label);
    // With Yes/No buttons and a false default, No becomes the default button, so Enter gives the
    // same answer as the time-out.
    if (yesNoButtons && !defaultAnswer)
        box->setDefaultButton(QMessageBox::No);
    QProgressBar* bar = nullptr;
    QLabel* remaining = nullptr;
    if (seconds > 0) {
        bar = new QProgressBar;
        bar->setObjectName("Progress");
        // The bar counts tenths of a second: 5 seconds gives the range 0 to 50.
        bar->setRange(0, seconds * 10);
        bar->setTextVisible(false);
        bar->setMaximumHeight(12);
        remaining = new QLabel(QString::number(seconds));
        remaining->setObjectName("Remaining");
        remaining->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        PlaceAboveButtons(*box, *remaining, *bar);
    }
    box->show();
    QElapsedTimer clock;
    clock.start();
    bool answered = false;
    while (box && box->isVisible()) {
        if (bar) {
            // Elapsed milliseconds over 100 give tenths. At 3,250 ms the position is 32, so the
            // bar shows 32 of 50 and the label 5 - 3 = 2.
            const qint64 position = clock.elapsed() / 100;
            if (position >= seconds * 10)
                break;
            bar->setValue(static_cast<int>(position));
            remaining->setText(QString::number(seconds - position / 10));
        }
        // Events are handled for up to 50 ms per turn so the rest of the program stays live, and
        // the 1 ms sleep keeps the loop from spinning.
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(1);
        answered = box && box->clickedButton() != nullptr;
        if (answered)
            break;
    }
    // A clicked Yes or Ok gives true and any other button false. Time running out gives the
    // default, as does closing a box that counts down. Closing a box without a count-down gives
    // false, and so does a box destroyed meanwhile.
    bool result = defaultAnswer;
    if (box) {
        if (answered) {
            const QMessageBox::StandardButton button = box->standardButton(box->clickedButton());
            result = button == QMessageBox::Yes || button == QMessageBox::Ok;
        } else if (!bar) {
            result = false;  // closed without a button
        }
        box->close();
        delete box;
    } else {
        result = false;
    }
    return result;
}

// Returns nullopt when cancelled. Otherwise the text is converted back in the form TextFormOf
// finds in the initial text, so an Ansi value stays Ansi.
std::optional<std::string> QtUiHost::InputBox(const std::string& caption, const std::string& prompt,
                                              const std::string& initial) {
    QInputDialog dialog(Owner());
    dialog.setWindowTitle(ToQString(caption));
    dialog.setLabelText(ToQString(prompt));
    dialog.setTextValue(ToQString(initial));
    // A prompt longer than a line wraps, and one taller than the screen
    // scrolls; the dialog lays itself out when first asked for its size.
    dialog.minimumSizeHint();
    if (auto* label = dialog.findChild<QLabel*>(); label && ScrollTextWhenLarge(*label))
        label->setWordWrap(true);
    // The box is as wide as the text it offers (a log line, a path), up to
    // most of the screen; the dialog's own width would cut it to a few words.
    const QRect screen = AvailableScreenArea(dialog);
    // The text width plus 60 pixels, clamped between 400 and four fifths of the screen width, or
    // exactly 400 on a narrow screen. Example: a 1000-pixel text on a 1920-pixel screen gives
    // 1060, within 400..1536.
    const int textWidth = dialog.fontMetrics().horizontalAdvance(dialog.textValue()) + 60;
    dialog.resize(std::clamp(textWidth, 400, std::max(400, screen.width() * 4 / 5)), dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return FromQString(dialog.textValue(), TextFormOf(initial));
}

std::optional<std::string> QtUiHost::PickFile(const std::string& title, const std::string& filter,
                                              const std::string& initial, bool save) {
    // The flag picks a save or an open dialog; an empty name means the user cancelled.
    const QString file = save ? QFileDialog::getSaveFileName(Owner(), ToQString(title), ToQString(initial),
                                                             DialogFilter(filter))
                              : QFileDialog::getOpenFileName(Owner(), ToQString(title), ToQString(initial),
                                                             DialogFilter(filter));
    if (file.isEmpty())
        return std::nullopt;
    return file.toStdString();  // host paths are UTF-8
}

std::optional<std::string> QtUiHost::PickFolder(const std::string& title, const std::string& initial) {
    const QString folder = QFileDialog::getExistingDirectory(Owner(), ToQString(title), ToQString(initial));
    if (folder.isEmpty())
        return std::nullopt;
    // Converted to UTF-8, as in PickFile.
    return folder.toStdString();
}

bool QtUiHost::ConfirmDownload(const std::string& url, const std::string& file) {
    return AskYesNo("Download " + url + " to " + file + "?");
}

void QtUiHost::SetProgress(ProgressBar bar, long long position, long long maximum) {
    // Script selects the script bar and any other value the build bar; an update for a bar not
    // handed over is dropped.
    if (QProgressBar* view = bar == ProgressBar::Script ? views_.scriptBar : views_.buildBar)
        ShowProgress(*view, position, maximum);
}

// The label is set before statusChanged is called, so a listener finds the label already showing
// the text.
void QtUiHost::SetStatus(const std::string& text) {
    if (views_.status)
        views_.status->setText(ToQString(text));
    if (views_.statusChanged)
        views_.statusChanged(text);
}

void QtUiHost::LogLineAdded(const std::string& text, int kind) {
    if (views_.logLineAdded)
        views_.logLineAdded(text, kind);
}

void QtUiHost::VariablesChanged() {
    if (views_.variablesChanged)
        views_.variablesChanged();
}

// Handles pending events once, so the windows stay responsive during long engine work.
void QtUiHost::PumpMessages() { QApplication::processEvents(); }

// Calls nest: each true pushes a wait cursor and each false pops one. A false with nothing pushed
// is ignored, so extra false calls cannot pop a cursor set elsewhere.
void QtUiHost::SetBusyCursor(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++busyDepth_;
    } else if (busyDepth_ > 0) {
        QApplication::restoreOverrideCursor();
        --busyDepth_;
    }
}

void QtUiHost::ScriptRunning(const std::string& name) {
    if (views_.scriptRunning)
        views_.scriptRunning(name);
}

void QtUiHost::InterfaceValueChanged(const std::string& scriptFile, const std::string& control,
                                     const std::string& value) {
    if (views_.interfaceValueChanged)
        views_.interfaceValueChanged(scriptFile, control, value);
}

void QtUiHost::InterfaceVisibilityChanged(const std::string& scriptFile, const std::string& control, bool visible) {
    if (views_.interfaceVisibilityChanged)
        views_.interfaceVisibilityChanged(scriptFile, control, visible);
}

std::string QtUiHost::SelectedScriptFile() const {
    return views_.selectedScriptFile ? views_.selectedScriptFile() : std::string();
}

// The type is ignored; every call plays the platform's default beep.
void QtUiHost::Beep(const std::string& /*type*/) { QApplication::beep(); }

}  // namespace qs
