/*
 * Answers dialogs without user input. An application-wide event filter catches each dialog
 * window's Show event, and dialogs already visible when the object is made are found among the
 * top-level widgets. Every answer is queued and then carried out by Answer.
 */
#include "app/DefaultAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>

namespace qs {

namespace {

void Answer(QDialog* dialog) {
    // A dialog already closed by the time the queued call runs is left alone.
    if (!dialog->isVisible())
        return;
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        QAbstractButton* button = box->defaultButton();
        // Yes is tried before OK, and neither is looked at once the box has a default button; a
        // box with none of these is rejected.
        for (QMessageBox::StandardButton standard : {QMessageBox::Yes, QMessageBox::Ok})
            if (!button)
                button = box->button(standard);
        if (button)
            button->click();
        else
            box->reject();
        return;
    }
    // Accepting keeps the text the input dialog was opened with as the answer.
    if (qobject_cast<QInputDialog*>(dialog))
        dialog->accept();
    else
        dialog->reject();
}

/// Answers from the dialog's own event loop: a dialog answered while it is
/// still being shown would wait for good.
void AnswerSoon(QDialog* dialog) {
    QMetaObject::invokeMethod(
        dialog, [guard = QPointer<QDialog>(dialog)] {
            if (guard)
                Answer(guard);
        },
        Qt::QueuedConnection);
}

}  // namespace

DefaultDialogAnswers::DefaultDialogAnswers(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
            AnswerSoon(dialog);
}

DefaultDialogAnswers::~DefaultDialogAnswers() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool DefaultDialogAnswers::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show)
        if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow())
            AnswerSoon(dialog);
    return QObject::eventFilter(watched, event);
}

}  // namespace qs
