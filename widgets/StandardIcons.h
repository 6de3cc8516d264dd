// The style's standard pictures, made once each. The style builds a standard
// icon by reading and decoding its picture files, every time it is asked: a
// tree or list that asked for each of its thousands of rows (or a model for
// each row it paints) spent most of its time decoding the same few pictures.
#pragma once

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QStyle>

#include <functional>

namespace qs {

/// Icons made from the application style, each made once by its key and
/// shared after; all made afresh when the application's style has changed.
/// Only the window thread draws, so a table needs no lock. The icons are let
/// go as the application ends, while it can still free them.
class StyleIconTable {
public:
    QIcon Get(int key, const std::function<QIcon(QStyle&)>& make);
    void Forget();

private:
    QPointer<QStyle> madeFor_;
    QHash<int, QIcon> made_;
};

/// The application style's standard picture.
QIcon StandardIcon(QStyle::StandardPixmap picture);

}  // namespace qs
