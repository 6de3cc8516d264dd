// When the program has to end while nobody may be there to answer (a stop
// signal), its dialogs must not hold the end up.
#pragma once

#include <QObject>

namespace qs {

/// While it lives, every dialog of the program answers itself at once as a
/// run without windows does: a message box with its default button (else
/// Yes, else OK), an input box with the text it offers, any other dialog
/// (file and folder pickers, the tool dialogs) cancelled. Dialogs already
/// open when it is made answer the same way.
class DefaultDialogAnswers : public QObject {
    Q_OBJECT
public:
    explicit DefaultDialogAnswers(QObject* parent = nullptr);
    ~DefaultDialogAnswers() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace qs
