// The main window on a small screen: every page and every tab of the Tools
// page fits a 1024x700 screen, with its buttons inside the window (tall
// contents scroll instead of pushing the window's minimum size up), and the
// size the settings keep is the size the window opens with.
#include "MainWindowFixture.h"

#include "app/ToolsPages.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>

namespace qs::test {
namespace {

class MainWindowFitTest : public MainWindowFixture {
protected:
    /// Whether the widget lies inside a scroll area's viewport, where it is
    /// reached by scrolling.
    static bool Scrolls(const QWidget* widget) {
        for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
            if (auto* area = qobject_cast<const QScrollArea*>(up->parentWidget()); area && area->viewport() == up)
                return true;
        return false;
    }

    /// The deepest visible widgets that ask for more room than the screen
    /// has, to name the one that pushes the window's minimum size.
    static std::string TooLarge(QWidget* root, QSize limit) {
        std::string names;
        for (QWidget* child : root->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(root) || child->isWindow())
                continue;
            const QSize wanted = child->minimumSizeHint().expandedTo(child->minimumSize());
            if (wanted.width() <= limit.width() && wanted.height() <= limit.height())
                continue;
            bool deeper = false;
            for (QWidget* inner : child->findChildren<QWidget*>()) {
                const QSize w = inner->minimumSizeHint().expandedTo(inner->minimumSize());
                deeper = deeper || (inner->isVisibleTo(root) && (w.width() > limit.width() || w.height() > limit.height()));
            }
            std::string chain;
            for (QWidget* up = child->parentWidget(); up && up != root; up = up->parentWidget())
                if (!up->objectName().isEmpty() && !up->objectName().startsWith("qt_"))
                    chain = up->objectName().toStdString() + "/" + chain;
            if (!deeper)
                names += " " + chain + child->objectName().toStdString() + "(" + child->metaObject()->className() + " " +
                         std::to_string(wanted.width()) + "x" + std::to_string(wanted.height()) + ")";
        }
        return names;
    }

    /// The visible buttons of the shown page that do not scroll and lie
    /// (partly) outside the window.
    std::vector<std::string> ButtonsOutside(QWidget* page) {
        std::vector<std::string> outside;
        const QRect inside = window->rect();
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(window.get()) || Scrolls(button))
                continue;
            const QRect at(button->mapTo(window.get(), QPoint(0, 0)), button->size());
            if (!inside.contains(at))
                outside.push_back(button->objectName().toStdString() + " '" + button->text().toStdString() + "'");
        }
        return outside;
    }
};

TEST_F(MainWindowFitTest, EveryPageAndToolsTabFitsASmallScreenWithItsButtonsInside) {
    TForm1& form = Open();
    program.state.options.EnableCodeBox = true;
    const QSize smallScreen(1024, 700);
    EXPECT_LE(form.minimumSizeHint().width(), smallScreen.width());
    EXPECT_LE(form.minimumSizeHint().height(), smallScreen.height());
    form.resize(smallScreen);

    auto* pages = form.findChild<QStackedWidget*>("pcMain");
    ASSERT_NE(pages, nullptr);
    auto* tools = form.findChild<QTabWidget*>("pcTools");
    ASSERT_NE(tools, nullptr);
    auto* project = form.findChild<QTabWidget*>("pcProject");
    ASSERT_NE(project, nullptr);
    Select("Alpha");
    for (int p = 0; p < pages->count(); ++p) {
        QWidget* page = pages->widget(p);
        pages->setCurrentIndex(p);
        const QSize pageWants = page->minimumSizeHint();
        EXPECT_TRUE(pageWants.width() <= 1000 && pageWants.height() <= 560)
            << page->objectName().toStdString() << " asks for " << pageWants.width() << "x" << pageWants.height()
            << ":" << TooLarge(page, QSize(1000, 560));
        // The Tools page is checked tab by tab, the scripts page tab by tab of the project.
        QTabWidget* tabs = page->isAncestorOf(tools) ? tools : page->isAncestorOf(project) ? project : nullptr;
        for (int t = 0; t < (tabs ? tabs->count() : 1); ++t) {
            if (tabs) {
                tabs->setTabVisible(t, true);
                tabs->setCurrentIndex(t);
            }
            ProcessEventsUntil([] { return false; }, 20);
            const std::string where = page->objectName().toStdString() +
                                      (tabs ? " / " + tabs->tabText(t).toStdString() : std::string()) + " wants " +
                                      std::to_string((tabs ? tabs->widget(t) : page)->minimumSizeHint().height());
            SCOPED_TRACE(where);
            EXPECT_LE(form.minimumSizeHint().height(), smallScreen.height()) << TooLarge(page, QSize(980, 560));
            EXPECT_LE(form.minimumSizeHint().width(), smallScreen.width()) << TooLarge(page, QSize(980, 560));
            EXPECT_EQ(form.size(), smallScreen) << "the page pushed the window larger";
            const std::vector<std::string> outside = ButtonsOutside(page);
            EXPECT_TRUE(outside.empty()) << "first button outside: " << (outside.empty() ? "" : outside.front());
        }
    }
}

TEST_F(MainWindowFitTest, TheStoredSizeIsTheSizeTheWindowOpensWithAndALargerOneFitsTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        QSize stored;
        QSize shown;
    } cases[] = {
        {area.size() - QSize(13, 11), area.size() - QSize(13, 11)},
        {QSize(1339, 1147).expandedTo(area.size() + QSize(50, 50)), area.size()},
    };
    for (const auto& c : cases) {
        program.window.XX = c.stored.width();
        program.window.YY = c.stored.height();
        program.window.X = 5;
        program.window.Y = 5;
        window = std::make_unique<TForm1>(program);
        ASSERT_LE(window->minimumSizeHint().width(), c.shown.width()) << "the screen is too small for this test";
        ASSERT_LE(window->minimumSizeHint().height(), c.shown.height());
        window->Initial_Settings();
        window->show();
        ProcessEventsUntil([] { return false; }, 50);
        EXPECT_EQ(window->size(), c.shown);
        // Where the frame goes is the window manager's; the window asks for a place on the screen.
        EXPECT_TRUE(area.contains(window->pos())) << window->x() << "," << window->y();
    }
}

}  // namespace
}  // namespace qs::test
