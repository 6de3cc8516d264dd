#include "widgets/StandardIcons.h"

#include <QApplication>

namespace qs {

QIcon StyleIconTable::Get(int key, const std::function<QIcon(QStyle&)>& make) {
    QStyle* style = QApplication::style();
    if (madeFor_ != style) {
        made_.clear();
        madeFor_ = style;
    }
    const auto found = made_.constFind(key);
    if (found != made_.constEnd())
        return *found;
    return made_.insert(key, make(*style)).value();
}

QIcon StandardIcon(QStyle::StandardPixmap picture) {
    static StyleIconTable table;
    return table.Get(picture, [picture](QStyle& style) { return style.standardIcon(picture); });
}

}  // namespace qs
