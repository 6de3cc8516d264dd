#include "widgets/QtUiHost.h"

#include "platform/CommaText.h"
#include "platform/Text.h"
#include "widgets/QtText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <climits>

namespace qs {

namespace {

QMessageBox::Icon IconOf(DialogType type) {
    switch (type) {
    case DialogType::Information: return QMessageBox::Information;
    case DialogType::Warning: return QMessageBox::Warning;
    case DialogType::Error: return QMessageBox::Critical;
    case DialogType::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

int ClampToInt(long long value) {
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

}  // namespace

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

QtUiHost::~QtUiHost() {
    while (busyDepth_ > 0) SetBusyCursor(false);
}

void QtUiHost::SetViews(Views views) { views_ = std::move(views); }
void QtUiHost::SetOwner(QWidget* owner) { owner_ = owner; }

QWidget* QtUiHost::Owner() const { return owner_ ? owner_ : QApplication::activeWindow(); }

void QtUiHost::ShowInfo(const std::string& text) {
    QMessageBox::information(Owner(), QApplication::applicationName(), ToQString(text));
}

void QtUiHost::ShowWarning(const std::string& text) {
    QMessageBox::warning(Owner(), QApplication::applicationName(), ToQString(text));
}

void QtUiHost::ShowError(const std::string& text) {
    QMessageBox::critical(Owner(), QApplication::applicationName(), ToQString(text));
}

bool QtUiHost::AskYesNo(const std::string& text) {
    return QMessageBox::question(Owner(), QApplication::applicationName(), ToQString(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// A message box that counts down on a bar below its text and answers with
// the default when time runs out; the rest of the program stays live.
bool QtUiHost::TimedMessageDialog(DialogType type, bool yesNoButtons, const std::string& text, int seconds,
                                  bool defaultAnswer) {
    QPointer<QMessageBox> box = new QMessageBox(IconOf(type), QApplication::applicationName(), ToQString(text),
                                                yesNoButtons ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                                                Owner());
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    if (yesNoButtons && !defaultAnswer)
        box->setDefaultButton(QMessageBox::No);
    QProgressBar* bar = nullptr;
    QLabel* remaining = nullptr;
    if (seconds > 0) {
        bar = new QProgressBar(box);
        bar->setObjectName("Progress");
        bar->setRange(0, seconds * 10);
        bar->setTextVisible(false);
        remaining = new QLabel(box);
        remaining->setAlignment(Qt::AlignRight);
        box->setInformativeText(" ");
    }
    box->show();
    if (bar) {
        bar->setGeometry(28, box->height() - 42, box->width() - 40 - 28, 12);
        remaining->setGeometry(0, box->height() - 45, 22, 16);
    }
    QElapsedTimer clock;
    clock.start();
    bool answered = false;
    while (box && box->isVisible()) {
        if (bar) {
            const qint64 position = clock.elapsed() / 100;
            if (position >= seconds * 10)
                break;
            bar->setValue(static_cast<int>(position));
            remaining->setText(QString::number(seconds - position / 10));
        }
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(1);
        answered = box && box->clickedButton() != nullptr;
        if (answered)
            break;
    }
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

std::optional<std::string> QtUiHost::InputBox(const std::string& caption, const std::string& prompt,
                                              const std::string& initial) {
    bool ok = false;
    const QString text = QInputDialog::getText(Owner(), ToQString(caption), ToQString(prompt), QLineEdit::Normal,
                                               ToQString(initial), &ok);
    if (!ok)
        return std::nullopt;
    return FromQString(text, TextFormOf(initial));
}

std::optional<std::string> QtUiHost::PickFile(const std::string& title, const std::string& filter,
                                              const std::string& initial, bool save) {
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
    return folder.toStdString();
}

bool QtUiHost::ConfirmDownload(const std::string& url, const std::string& file) {
    return AskYesNo("Download " + url + " to " + file + "?");
}

void QtUiHost::SetProgress(ProgressBar bar, long long position, long long maximum) {
    QProgressBar* view = bar == ProgressBar::Script ? views_.scriptBar : views_.buildBar;
    if (!view)
        return;
    // Sizes may pass what an int holds: the bar shows them scaled.
    int shift = 0;
    while ((maximum >> shift) > INT_MAX) ++shift;
    view->setRange(0, ClampToInt(maximum >> shift));
    view->setValue(ClampToInt(position >> shift));
}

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

void QtUiHost::PumpMessages() { QApplication::processEvents(); }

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

void QtUiHost::Beep(const std::string& /*type*/) { QApplication::beep(); }

}  // namespace qs
