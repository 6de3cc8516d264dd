// A page whose content may be taller or wider than a small screen: the
// content scrolls inside the page, so the page asks the window for no more
// room than a scroll area does.
#pragma once

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace qs {

/// Fills `page` with a frameless scroll area and returns the widget that
/// holds the page's content; it grows with the page and scrolls once the page
/// is smaller than the content needs.
inline QWidget* ScrollingContent(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(page);
    area->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    auto* content = new QWidget(area);
    content->setObjectName(page->objectName() + QStringLiteral("Content"));
    area->setWidget(content);
    layout->addWidget(area);
    return content;
}

}  // namespace qs
