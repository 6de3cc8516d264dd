#include "widgets/StandardIcons.h"

#include <QApplication>

#include <algorithm>
#include <vector>

namespace qs {

namespace {

// The tables that hold icons, emptied while the application is destroyed:
// an icon freed after it would outlive what its pictures belong to.
std::vector<StyleIconTable*> holding;
bool forgetAdded = false;

void ForgetAllIcons() {
    for (StyleIconTable* table : holding) table->Forget();
    holding.clear();
    forgetAdded = false;
}

void Hold(StyleIconTable* table) {
    if (std::find(holding.begin(), holding.end(), table) == holding.end())
        holding.push_back(table);
    if (!forgetAdded) {
        qAddPostRoutine(ForgetAllIcons);
        forgetAdded = true;
    }
}

}  // namespace

QIcon StyleIconTable::Get(int key, const std::function<QIcon(QStyle&)>& make) {
    QStyle* style = QApplication::style();
    if (madeFor_ != style) {
        made_.clear();
        madeFor_ = style;
    }
    const auto found = made_.constFind(key);
    if (found != made_.constEnd())
        return *found;
    Hold(this);
    return made_.insert(key, make(*style)).value();
}

void StyleIconTable::Forget() {
    made_.clear();
    madeFor_.clear();
}

QIcon StandardIcon(QStyle::StandardPixmap picture) {
    static StyleIconTable table;
    return table.Get(picture, [picture](QStyle& style) { return style.standardIcon(picture); });
}

}  // namespace qs
