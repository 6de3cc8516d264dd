/*
 * Keeps language-table captions on Qt objects as dynamic properties. Each Tag function stores a
 * row id together with the text the object shows at tagging time. ApplyCaptions then walks an
 * object and all its descendants and replaces each tagged text, tool tip, tab caption, list item
 * and table header with that row's text. When the table gives an empty string for a row, the
 * stored first text is shown instead, so switching back to a language that lacks the row restores
 * the original caption. A tag must therefore come after the object's initial text is set.
 */
#include "app/Captions.h"

#include "widgets/QtText.h"
#include "engine/LanguageManager.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>
#include <QVariant>

namespace qs {

namespace {

// Each kind of caption has its own pair of properties, the row id and its fallback text, so one
// object can carry a caption, a hint and a tab id at once.
constexpr const char* kCaption = "qsCaption";
constexpr const char* kCaptionText = "qsCaptionText";
constexpr const char* kHint = "qsHint";
constexpr const char* kHintText = "qsHintText";
constexpr const char* kTab = "qsTab";
constexpr const char* kTabText = "qsTabText";
constexpr const char* kItems = "qsItems";
constexpr const char* kItemTexts = "qsItemTexts";
constexpr const char* kHeaders = "qsHeaders";
constexpr const char* kHeaderTexts = "qsHeaderTexts";

// Takes the text from the first class that matches; check boxes and radio buttons are covered by
// QAbstractButton. Any other object gives an empty string, and TagCaption stores that as its
// fallback.
QString CurrentText(const QObject* object) {
    if (auto* button = qobject_cast<const QAbstractButton*>(object))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(object))
        return label->text();
    if (auto* box = qobject_cast<const QGroupBox*>(object))
        return box->title();
    if (auto* action = qobject_cast<const QAction*>(object))
        return action->text();
    return {};
}

// Mirrors CurrentText: an object of any other type is left unchanged, so tagging one has no
// visible effect.
void SetText(QObject* object, const QString& text) {
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(object))
        label->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(object))
        box->setTitle(text);
    else if (auto* action = qobject_cast<QAction*>(object))
        action->setText(text);
}

// Widgets are checked before actions because QAction is not a QWidget, so every widget's tool tip
// is reached by the first branch.
QString HintOf(const QObject* object) {
    if (auto* widget = qobject_cast<const QWidget*>(object))
        return widget->toolTip();
    if (auto* action = qobject_cast<const QAction*>(object))
        return action->toolTip();
    return {};
}

void SetHint(QObject* object, const QString& text) {
    if (auto* widget = qobject_cast<QWidget*>(object))
        widget->setToolTip(text);
    else if (auto* action = qobject_cast<QAction*>(object))
        action->setToolTip(text);
}

/// The row's text, or the text the caption was made with when the table lacks the row.
QString RowText(const TLangMan& lang, const QVariant& id, const QVariant& fallback) {
    // An empty result from Lang is taken as a missing row, so a row whose text really is empty
    // also falls back.
    const std::string text = lang.Lang(id.toString().toStdString());
    return text.empty() ? fallback.toString() : ToQString(text);
}

/// The tab widget a page belongs to, and the page's index in it.
QTabWidget* TabsOf(QWidget* page) {
    // Pages sit inside the tab widget's internal stack, so the tab widget is an ancestor rather
    // than the direct parent. The first QTabWidget found decides the result: if the page is not
    // one of its tabs, null is returned and the search stops there.
    for (QWidget* up = page->parentWidget(); up; up = up->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(up))
            return tabs->indexOf(page) >= 0 ? tabs : nullptr;
    return nullptr;
}

void Apply(QObject* object, const TLangMan& lang) {
    if (const QVariant id = object->property(kCaption); id.isValid())
        SetText(object, RowText(lang, id, object->property(kCaptionText)));
    if (const QVariant id = object->property(kHint); id.isValid())
        SetHint(object, RowText(lang, id, object->property(kHintText)));
    // The tab's fallback is read from the tab widget at apply time, not when tagging, because
    // TagTab stores only the id; the first apply records it.
    if (const QVariant id = object->property(kTab); id.isValid()) {
        // Relies on kTab being set only by TagTab, whose parameter is a QWidget.
        auto* page = static_cast<QWidget*>(object);
        if (QTabWidget* tabs = TabsOf(page)) {
            const int index = tabs->indexOf(page);
            // The tab's first text stands in for a row the table lacks.
            if (!page->property(kTabText).isValid())
                page->setProperty(kTabText, tabs->tabText(index));
            tabs->setTabText(index, RowText(lang, id, page->property(kTabText)));
        }
    }
    // Headers beyond the column count, or without an item, are skipped. An id with no stored
    // fallback gets an empty QString from value(i).
    if (auto* table = qobject_cast<QTableWidget*>(object); table && table->property(kHeaders).isValid()) {
        const QStringList ids = table->property(kHeaders).toStringList();
        const QStringList texts = table->property(kHeaderTexts).toStringList();
        for (int i = 0; i < ids.size() && i < table->columnCount(); ++i)
            if (QTableWidgetItem* header = table->horizontalHeaderItem(i))
                header->setText(RowText(lang, ids[i], texts.value(i)));
    }
    if (auto* box = qobject_cast<QComboBox*>(object); box && box->property(kItems).isValid()) {
        const QStringList ids = box->property(kItems).toStringList();
        const QStringList texts = box->property(kItemTexts).toStringList();
        // Only the first min(ids, count) items are renamed; for example, 3 ids on a box of 2 items
        // rename items 0 and 1.
        for (int i = 0; i < ids.size() && i < box->count(); ++i)
            box->setItemText(i, RowText(lang, ids[i], texts.value(i)));
    }
}

}  // namespace

// Must run after the object's text is set, because the present text becomes the fallback. Tagging
// again overwrites the fallback with whatever is shown then, which may already be a translation.
void TagCaption(QObject* object, const char* id) {
    object->setProperty(kCaption, QString::fromLatin1(id));
    object->setProperty(kCaptionText, CurrentText(object));
}

void TagHint(QObject* object, const char* id) {
    object->setProperty(kHint, QString::fromLatin1(id));
    object->setProperty(kHintText, HintOf(object));
}

void TagTab(QWidget* page, const char* id) { page->setProperty(kTab, QString::fromLatin1(id)); }

void AddCaptionedTab(QTabWidget* tabs, QWidget* page, const char* id, const QString& text) {
    tabs->addTab(page, text);
    TagTab(page, id);
}

// list.size() serves as the running index, so item i gets the i-th id and keeps its present text
// as fallback. An id beyond the item count gets an empty fallback from itemText.
void TagItems(QComboBox* box, std::initializer_list<const char*> ids) {
    QStringList list;
    QStringList texts;
    for (const char* id : ids) {
        texts << box->itemText(static_cast<int>(list.size()));
        list << QString::fromLatin1(id);
    }
    box->setProperty(kItems, list);
    box->setProperty(kItemTexts, texts);
}

QLabel* CaptionLabel(const char* id, const QString& text, QWidget* parent) {
    return Captioned(new QLabel(text, parent), id);
}

void TagHeaders(QTableWidget* table, std::initializer_list<const char*> ids) {
    QStringList list;
    QStringList texts;
    for (const char* id : ids) {
        // A column without a header item gets an empty fallback.
        const QTableWidgetItem* header = table->horizontalHeaderItem(static_cast<int>(list.size()));
        texts << (header ? header->text() : QString());
        list << QString::fromLatin1(id);
    }
    table->setProperty(kHeaders, list);
    table->setProperty(kHeaderTexts, texts);
}

// The root is applied first, then every descendant that findChildren finds recursively.
void ApplyCaptions(QObject* root, const TLangMan& lang) {
    Apply(root, lang);
    for (QObject* child : root->findChildren<QObject*>())
        Apply(child, lang);
}

// Empty when untagged, since an invalid QVariant converts to an empty string.
QString CaptionId(const QObject* object) { return object->property(kCaption).toString(); }
QString HintId(const QObject* object) { return object->property(kHint).toString(); }
QString TabId(const QWidget* page) { return page->property(kTab).toString(); }

}  // namespace qs
