/*
 * Stops each main window's build, then closes all top-level windows every 100 ms until none is
 * visible. It quits the event loop then, or after 50 close attempts. A check made while a main
 * window still builds closes nothing.
 */
#include "app/WindowsEnd.h"

#include "app/MainWindow.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>

namespace qs {

namespace {

constexpr int kCloseTries = 50;
constexpr int kCloseRetryMs = 100;

bool AnyWindowVisible() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) { return window->isVisible(); });
}

bool MainWindowBuilding() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](QWidget* window) {
        const auto* main = qobject_cast<TForm1*>(window);
        return main && main->BuildRunning();
    });
}

// Only a check with no build running spends a try, so while a main window builds the checks go on
// without a limit.
void CloseWindowsInOrder(int triesLeft) {
    if (!MainWindowBuilding()) {
        QApplication::closeAllWindows();
        if (!AnyWindowVisible() || triesLeft <= 0) {
            QCoreApplication::quit();
            return;
        }
        --triesLeft;
    }
    QTimer::singleShot(kCloseRetryMs, QCoreApplication::instance(), [triesLeft] { CloseWindowsInOrder(triesLeft); });
}

}  // namespace

void StopBuildsAndCloseWindows() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<TForm1*>(window))
            main->Stop_Process();
    CloseWindowsInOrder(kCloseTries);
}

}  // namespace qs
