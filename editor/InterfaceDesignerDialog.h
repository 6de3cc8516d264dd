// The new-control dialog of the interface designer: a list of the control
// types a script's interface can get, each with a line of explanation.
#pragma once

#include <QDialog>

#include <cstdint>

class QListWidget;

namespace qs {

class TNewObjectDialog : public QDialog {
    Q_OBJECT

public:
    explicit TNewObjectDialog(QWidget* parent = nullptr);

    /// The type of the chosen entry; -1 when none is chosen.
    std::int32_t ChosenType() const;
    QListWidget* List() const { return list_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* list_;
};

}  // namespace qs
