/*
 * Builds the new-control list from the choice table and reads the chosen control type back once
 * the dialog is accepted. A filter on the list replaces the list's own keyboard search with a jump
 * to the entry for a typed letter.
 */
#include "editor/InterfaceDesignerDialog.h"

#include "editor/InterfaceDesignerRules.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace qs {

TNewObjectDialog::TNewObjectDialog(QWidget* parent) : QDialog(parent), list_(new QListWidget(this)) {
    setObjectName("NewObjectDialog");
    setWindowTitle("New control");
    list_->setObjectName("lvNewObjects");
    // Each entry stores its control type under Qt::UserRole, which ChosenType reads back.
    for (const NewComponentChoice& choice : NewComponentChoices()) {
        auto* item = new QListWidgetItem(QString::fromUtf8(choice.caption), list_);
        item->setData(Qt::UserRole, choice.type);
        item->setToolTip(QString::fromUtf8(choice.hint));
    }
    // Row 0 is current from the start, so OK pressed without a click still returns a type; a
    // double-click accepts like OK.
    list_->setCurrentRow(0);
    list_->installEventFilter(this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("btnsNewObject");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
}

std::int32_t TNewObjectDialog::ChosenType() const {
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

bool TNewObjectDialog::eventFilter(QObject* watched, QEvent* event) {
    // A typed letter picks the first entry that begins with it, in its exact case.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Only a single ASCII letter is handled, and it is eaten even when no entry matches, so
        // the list's own type-ahead never runs; arrows, Enter and other keys go on to the list.
        if (text.size() == 1 && text.front().isLetter() && text.front().unicode() < 0x80) {
            const int row = ChoiceForLetter(static_cast<char>(text.front().unicode()));
            if (row >= 0)
                list_->setCurrentRow(row);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qs
