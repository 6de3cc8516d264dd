// Windows and dialogs on the screen they open on: never larger than its free
// area, never partly off it, and a text taller or wider than a dialog may be
// scrolls inside the dialog instead of pushing its buttons off the screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QLabel;
class QWidget;

namespace qs {

/// The free area (without panels) of the screen the window is on, else of
/// the primary screen.
QRect AvailableScreenArea(const QWidget& window);

/// Resizes a top-level window to `wanted`, made no larger than the free
/// area of its screen.
void ResizeWithinScreen(QWidget& window, QSize wanted);

/// Moves a top-level window to `place`, moved back just as far as it takes
/// for the whole frame to lie inside the free area of the screen at that
/// place (else of the window's screen).
void MoveWithinScreen(QWidget& window, QPoint place);

/// Puts a dialog's text label into a frameless scroll area once its text
/// needs more room than a dialog on this screen may give it; the dialog's
/// layout then asks for no more than that room. Shorter texts are left as
/// they are; a second call does nothing. True when the label now scrolls.
bool ScrollTextWhenLarge(QLabel& label);

}  // namespace qs
