#include "widgets/ScreenFit.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace qs {

QRect AvailableScreenArea(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 700);
}

void ResizeWithinScreen(QWidget& window, QSize wanted) {
    // The frame is known only once the window is shown; until then its
    // size is the window's own.
    const QSize frame = window.frameGeometry().size() - window.size();
    window.resize(wanted.boundedTo(AvailableScreenArea(window).size() - frame));
}

void MoveWithinScreen(QWidget& window, QPoint place) {
    // A place on another screen keeps to that screen.
    const QScreen* screen = QGuiApplication::screenAt(place);
    const QRect area = screen ? screen->availableGeometry() : AvailableScreenArea(window);
    const QSize frame = window.frameGeometry().size();
    window.move(std::clamp(place.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())),
                std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
}

namespace {

/// A scroll area that asks its layout for the room its label asks for, up
/// to a part of the screen, so the dialog around it is sized as it would be
/// for the label alone while the text fits.
class LabelScroller : public QScrollArea {
public:
    LabelScroller(QLabel& label, QSize most) : label_(label), most_(most) {
        setObjectName(label.objectName() + QStringLiteral("Scroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        viewport()->setAutoFillBackground(false);
        label.setAutoFillBackground(false);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize minimumSizeHint() const override { return Bounded(label_.minimumSizeHint()); }
    QSize sizeHint() const override { return Bounded(label_.sizeHint()); }
    bool hasHeightForWidth() const override { return label_.wordWrap(); }
    int heightForWidth(int width) const override {
        const int wanted = label_.heightForWidth(width);
        return std::min(wanted < 0 ? label_.sizeHint().height() : wanted, most_.height());
    }

private:
    /// The label's wish within the most room, plus a scroll bar's width or
    /// height where the label will need one.
    QSize Bounded(QSize wanted) const {
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        QSize room = wanted.boundedTo(most_);
        if (wanted.height() > most_.height())
            room.rwidth() += bar;
        if (wanted.width() > most_.width())
            room.rheight() += bar;
        return room;
    }

    QLabel& label_;
    QSize most_;
};

}  // namespace

bool ScrollTextWhenLarge(QLabel& label) {
    QWidget* dialog = label.window();
    if (dynamic_cast<LabelScroller*>(label.parentWidget() ? label.parentWidget()->parentWidget() : nullptr))
        return true;
    QLayout* layout = dialog->layout();
    // Room for the dialog's title, icon, margins and buttons is left over.
    const QSize screen = AvailableScreenArea(*dialog).size();
    const QSize most(screen.width() * 3 / 4, screen.height() * 3 / 5);
    const QSize wanted = label.sizeHint();
    if (!layout || (wanted.width() <= most.width() && wanted.height() <= most.height()))
        return false;
    auto* scroller = new LabelScroller(label, most);
    delete layout->replaceWidget(&label, scroller);
    scroller->setWidget(&label);
    return true;
}

}  // namespace qs
