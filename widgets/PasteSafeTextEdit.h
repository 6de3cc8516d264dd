// The one text box every editable multi-line view uses. Qt's text control
// crashes when it is asked to insert from a clipboard that holds nothing (or
// holds no text), which would take the user's unsaved edits with it; an empty
// or text-less paste, drop or Paste button therefore does nothing here.
#pragma once

#include <QMimeData>
#include <QPlainTextEdit>

namespace qs {

class PasteSafeTextEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    static bool HoldsText(const QMimeData* source) {
        return source && source->hasText() && !source->text().isEmpty();
    }

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override {
        return HoldsText(source) && QPlainTextEdit::canInsertFromMimeData(source);
    }

    void insertFromMimeData(const QMimeData* source) override {
        if (HoldsText(source))
            QPlainTextEdit::insertFromMimeData(source);
    }
};

}  // namespace qs
