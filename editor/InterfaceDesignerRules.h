// The rules of the interface designer that need no window: where a mouse
// point lies on the sizing frame, how edges snap to the grid, what a key or a
// drag makes of a control's rectangle, and the line a new control starts with.
#pragma once

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

/// Where a point lies on the sizing frame: 0 inside (moving), 1 left,
/// 2 top-left, 3 top, 4 top-right, 5 right, 6 bottom-right, 7 bottom,
/// 8 bottom-left. The edges are 5 pixels wide.
enum SizerHit : int {
    hitInside = 0,
    hitLeft = 1,
    hitTopLeft = 2,
    hitTop = 3,
    hitTopRight = 4,
    hitRight = 5,
    hitBottomRight = 6,
    hitBottom = 7,
    hitBottomLeft = 8,
};
SizerHit SizerHitTest(int x, int y, int width, int height);

/// The grid sizes the frame accepts.
inline constexpr int kLargestGridSize = 50;
bool IsValidGridSize(int size);

/// The edge moved to the nearest grid line (a remainder of half the grid or
/// more goes to the next line). Lines lie at every multiple of the grid, also
/// left of and above the origin.
int SnapEdge(int edge, int grid);
/// A dragged rectangle once it is let go: a moved one keeps its size and
/// snaps its top-left corner, a sized one snaps all four edges. Neither
/// becomes smaller than the minimum size.
QRect SnapRect(const QRect& rect, int grid, bool moved, int minWidth, int minHeight);

/// The rectangle after dragging the frame's edges of `hit` by `delta`; the
/// dragged edges stop where the size would fall below the minimum.
QRect SizedRect(const QRect& start, SizerHit hit, QPoint delta, int minWidth, int minHeight);

/// What an arrow key does to a rectangle.
enum class ArrowKey { Left, Up, Right, Down };
/// Without `resize` the rectangle moves by a pixel; with it the bottom edge
/// (Up, Down) or the right edge (Left, Right) moves by one, never below the
/// minimum size.
QRect ArrowKeyRect(const QRect& rect, ArrowKey key, bool resize, int minWidth, int minHeight);

/// The grid menu's item for a grid size: 5, 10 or 20, else 0 (no grid).
int GridMenuTag(int gridSize);

/// The name prefix of the new controls of a type ("pTextBox" for 0, ...);
/// empty for a number without a type.
std::string_view ComponentPrefix(std::int32_t type);
/// The prefix made unique among the names: the largest number that follows
/// the prefix (compared ignoring case) plus one, where a rest that is no
/// number counts as 1.
std::string MakeUniqueComponentName(std::string_view prefix, const std::vector<std::string>& names);
/// The value of a new control's line; empty for a type that cannot be added
/// (7 or unknown) or an empty name.
std::string NewComponentLine(std::int32_t type, std::string_view name);

/// One entry of the new-control list.
struct NewComponentChoice {
    const char* caption;
    std::int32_t type;
    const char* hint;
};
/// The entries of the new-control list, in the order shown.
const std::vector<NewComponentChoice>& NewComponentChoices();
/// The first entry whose caption begins with the letter (exact case), or -1.
int ChoiceForLetter(char letter);

}  // namespace qs
