#include "widgets/StandardIcons.h"

#include <QApplication>

#include <algorithm>
#include <vector>

namespace qs {

namespace {

// The tables that hold icons, emptied while the application is destroyed:
// an icon freed after it would outlive what its pictures belong to.
// The routine that empties them is added with the first table of each
// application, and the list is emptied with the tables.
std::vector<StyleIconTable*> holding;

void ForgetAllIcons() {
    for (StyleIconTable* table : holding) table->Forget();
    holding.clear();
}

void Hold(StyleIconTable* table) {
    if (holding.empty())
        qAddPostRoutine(ForgetAllIcons);
    if (std::find(holding.begin(), holding.end(), table) == holding.end())
        holding.push_back(table);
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
