// Captions from the language table: a widget, action, tab or list item is
// tagged with the number of the row whose text it shows, and every tagged
// caption below a window is read again whenever a language is applied.
#pragma once

#include <QString>

#include <initializer_list>

class QComboBox;
class QLabel;
class QObject;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace qs {

class TLangMan;

/// The text of a button, label, check box, group box or action is row `id`
/// ("!#1105"); its present text is kept for a language that lacks the row.
/// Returns the object, so a tag can wrap its creation.
template <class T>
T* Captioned(T* object, const char* id);
void TagCaption(QObject* object, const char* id);
/// The tool tip of a widget or action is row `id`.
void TagHint(QObject* object, const char* id);
/// The caption of the tab that shows `page` is row `id`.
void TagTab(QWidget* page, const char* id);
/// Adds `page` as a tab captioned `text`, tagged with row `id`.
void AddCaptionedTab(QTabWidget* tabs, QWidget* page, const char* id, const QString& text);
/// The items of a list box are rows `ids`, in order.
void TagItems(QComboBox* box, std::initializer_list<const char*> ids);

/// A label showing row `id`, made with its English `text`.
QLabel* CaptionLabel(const char* id, const QString& text, QWidget* parent);

/// The column captions of a table are rows `ids`, in order.
void TagHeaders(QTableWidget* table, std::initializer_list<const char*> ids);

/// Reads every tagged caption, hint, tab and item at or below `root` from
/// the active language table.
void ApplyCaptions(QObject* root, const TLangMan& lang);

/// The row number a caption is tagged with; empty when it has none.
QString CaptionId(const QObject* object);
QString HintId(const QObject* object);
QString TabId(const QWidget* page);

template <class T>
T* Captioned(T* object, const char* id) {
    TagCaption(object, id);
    return object;
}

}  // namespace qs
