// A row of buttons that keeps its height and scrolls sideways when the
// window is narrower than the row: the window's minimum width no longer
// grows with the number of buttons, and each button stays a click away.
#pragma once

#include <QFrame>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

namespace qs {

class ScrollingRow : public QScrollArea {
public:
    /// Takes `row` (its widgets and stretches) as the row's content.
    ScrollingRow(const QString& name, QLayout* row, QWidget* parent = nullptr) : QScrollArea(parent) {
        setObjectName(name);
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->setContentsMargins(0, 0, 0, 0);
        auto* content = new QWidget(this);
        content->setObjectName(name + QStringLiteral("Content"));
        content->setLayout(row);
        setWidget(content);
        // The scroll bar comes and goes with the width: the row makes room for it.
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateGeometry(); });
    }

    QSize sizeHint() const override { return {widget()->sizeHint().width(), RowHeight()}; }
    QSize minimumSizeHint() const override { return {0, RowHeight()}; }

private:
    int RowHeight() const {
        const bool scrolls = horizontalScrollBar()->maximum() > 0;
        return widget()->sizeHint().height() +
               (scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0);
    }
};

}  // namespace qs
