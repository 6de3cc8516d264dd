/*
 * Computes the interface designer's rules from plain numbers and rectangles, with no window
 * involved. SizerHitTest names the part of the sizing frame under a point, SizedRect applies a
 * drag to those edges, and SnapRect aligns the result to the grid through SnapEdge. ArrowKeyRect
 * handles keyboard nudges. New controls get a name from ComponentPrefix and
 * MakeUniqueComponentName and a first line from NewComponentLine. NewComponentChoices and
 * ChoiceForLetter supply the list the user picks a type from.
 */
#include "editor/InterfaceDesignerRules.h"

#include "platform/Numbers.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>

namespace qs {

namespace {

// Width of the grab band along each edge of the frame, in pixels from that edge.
constexpr int kEdgeBand = 5;

// Indexed by the control's type number, so the order must match the type numbers 0 to 14 that
// NewComponentLine switches on.
constexpr std::array<std::string_view, 15> kPrefixes = {
    "pTextBox", "pTextLabel",  "pNumberBox", "pCheckBox",    "pScrollBox", "pImage",   "pTextFile",  "pValueEdit",
    "pButton",  "pCheckList", "pWebLabel",  "pRadioButton", "pBevel",     "pFileBox", "pRadioGroup"};

// Remainder that is never negative, so edges left of the origin snap to the
// grid lines there as those right of it do.
int FloorMod(int value, int divisor) {
    // In C++ the remainder keeps the dividend's sign: -3 % 10 gives -3, which the next line turns
    // into 7.
    const int remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}

}  // namespace

SizerHit SizerHitTest(int x, int y, int width, int height) {
    // The point's column is chosen first and its row second. With width 100, x from 0 to 4 is the
    // left column, 5 to 95 the middle and 96 up the right.
    if (x < kEdgeBand) {
        if (y < kEdgeBand)
            return hitTopLeft;
        return y <= height - kEdgeBand ? hitLeft : hitBottomLeft;
    }
    if (x <= width - kEdgeBand) {
        if (y < kEdgeBand)
            return hitTop;
        // The middle column tests the bottom band as y > height - 5, the same boundary the side
        // columns test with <=. So every column splits rows at the same place.
        return y > height - kEdgeBand ? hitBottom : hitInside;
    }
    if (y < kEdgeBand)
        return hitTopRight;
    return y <= height - kEdgeBand ? hitRight : hitBottomRight;
}

// Sizes 0 and 1 are accepted, and SnapEdge and SnapRect leave edges unchanged for them.
bool IsValidGridSize(int size) { return size >= 0 && size <= kLargestGridSize; }

int SnapEdge(int edge, int grid) {
    // A grid of 0 or 1 means no snapping; it also keeps FloorMod from dividing by zero.
    if (grid < 2)
        return edge;
    const int offset = FloorMod(edge, grid);
    // Rounds half up. With grid 10, 14 goes to 10, 15 goes to 20 and -3 (offset 7) goes to 0. With
    // grid 7, grid / 2 is 3, so an offset of 3 already rounds up.
    const std::int64_t snapped =
        offset >= grid / 2 ? std::int64_t{edge} + (grid - offset) : std::int64_t{edge} - offset;
    // The sum is computed in 64 bits so an edge near the int limits cannot overflow. The clamp
    // keeps the result at least one grid away from those limits.
    return static_cast<int>(std::clamp<std::int64_t>(snapped, INT32_MIN + grid, INT32_MAX - grid));
}

QRect SnapRect(const QRect& rect, int grid, bool moved, int minWidth, int minHeight) {
    if (grid < 2)
        return rect;
    // A moved rectangle keeps its size, so only its top-left corner snaps.
    if (moved)
        return QRect(QPoint(SnapEdge(rect.left(), grid), SnapEdge(rect.top(), grid)), rect.size());
    const int left = SnapEdge(rect.left(), grid);
    const int top = SnapEdge(rect.top(), grid);
    // Right and bottom are exclusive edges (left + width) and are snapped before the minimum is
    // applied, so a minimum can leave them off the grid. With grid 10, (12, 7, 25x18) becomes (10,
    // 10, 30x20).
    const int right = std::max(SnapEdge(rect.left() + rect.width(), grid), left + minWidth);
    const int bottom = std::max(SnapEdge(rect.top() + rect.height(), grid), top + minHeight);
    return QRect(left, top, right - left, bottom - top);
}

QRect SizedRect(const QRect& start, SizerHit hit, QPoint delta, int minWidth, int minHeight) {
    int left = start.left();
    int top = start.top();
    int right = start.left() + start.width();
    int bottom = start.top() + start.height();
    const bool leftEdge = hit == hitLeft || hit == hitTopLeft || hit == hitBottomLeft;
    const bool rightEdge = hit == hitRight || hit == hitTopRight || hit == hitBottomRight;
    const bool topEdge = hit == hitTop || hit == hitTopLeft || hit == hitTopRight;
    const bool bottomEdge = hit == hitBottom || hit == hitBottomLeft || hit == hitBottomRight;
    if (leftEdge)
        left = std::min(left + delta.x(), right - minWidth);
    if (rightEdge)
        right = std::max(right + delta.x(), left + minWidth);
    if (topEdge)
        top = std::min(top + delta.y(), bottom - minHeight);
    if (bottomEdge)
        bottom = std::max(bottom + delta.y(), top + minHeight);
    return QRect(left, top, right - left, bottom - top);
}

QRect ArrowKeyRect(const QRect& rect, ArrowKey key, bool resize, int minWidth, int minHeight) {
    const int dx = key == ArrowKey::Left ? -1 : key == ArrowKey::Right ? 1 : 0;
    const int dy = key == ArrowKey::Up ? -1 : key == ArrowKey::Down ? 1 : 0;
    if (!resize)
        return rect.translated(dx, dy);
    // Left and Up shrink the width or height by one; Right and Down grow it. The top-left corner
    // stays put.
    return QRect(rect.topLeft(), QSize(std::max(rect.width() + dx, minWidth), std::max(rect.height() + dy, minHeight)));
}

int GridMenuTag(int gridSize) { return gridSize == 5 || gridSize == 10 || gridSize == 20 ? gridSize : 0; }

std::string_view ComponentPrefix(std::int32_t type) {
    // Type 7 has a prefix here even though NewComponentLine refuses to build a line for it.
    if (type < 0 || static_cast<std::size_t>(type) >= kPrefixes.size())
        return {};
    return kPrefixes[static_cast<std::size_t>(type)];
}

std::string MakeUniqueComponentName(std::string_view prefix, const std::vector<std::string>& names) {
    // 64 bits, so a name ending in the largest 32-bit number still gets a successor.
    std::int64_t largest = 0;
    for (const std::string& name : names) {
        if (!StartsTextAnsi(name, prefix))
            continue;
        std::int32_t number = 1;
        // A name equal to the prefix, or followed by text that is not a number, counts as 1. So
        // ["pButton", "pButton7x"] yields "pButton2".
        if (!TryStrToInt(std::string_view(name).substr(prefix.size()), number))
            number = 1;
        largest = std::max<std::int64_t>(largest, number);
    }
    return std::string(prefix) + IntToStr(largest + 1);
}

std::string NewComponentLine(std::int32_t type, std::string_view name) {
    if (name.empty())
        return {};
    const std::string own(name);
    const std::string emptyField = "\"\"";
    std::string first = own;
    std::string tail;
    switch (type) {
        case 0: tail = ",0,0,200,18,abc.."; break;
        case 1: tail = ",0,0,230,18,8,Normal"; break;
        case 2: tail = ",0,0,40,18,1,0,0," + emptyField; break;
        case 3: tail = ",0,0,200,18,True"; break;
        case 4: first = emptyField; tail = ",0,0,150,18," + emptyField; break;
        case 5: first = "none"; tail = ",0,0,100,100"; break;
        case 6: first = "none"; tail = ",0,0,200,200"; break;
        case 8: first = "Ok"; tail = ",0,0,80,25," + own + ",0"; break;
        case 9: tail = ",0,0,200,200," + emptyField; break;
        case 10: tail = ",0,0,200,18," + emptyField; break;
        case 11: tail = ",0,0,100,20,False"; break;
        case 12: tail = ",0,0,50,50"; break;
        case 13: first = emptyField; tail = ",0,0,200,50"; break;
        case 14: tail = ",0,0,150,150,Option1,Option2,Option3,1"; break;
        default: return {};
    }
    // The first field, then ",1,", the type, and the tail. Type 3 named pCheckBox1 gives
    // "pCheckBox1,1,3,0,0,200,18,True", and a Button starts with Ok and carries its name in the
    // tail.
    return first + ",1," + IntToStr(type) + tail;
}

const std::vector<NewComponentChoice>& NewComponentChoices() {
    // The order here is the order shown to the user, not the type order. Type 7 has no entry.
    static const std::vector<NewComponentChoice> choices = {
        {"Text Box", 0, "Create a simple text input box"},
        {"Text Label", 1, "Make a label with selected font and size"},
        {"Number Box", 2, "Create a number input box with min & max values"},
        {"Check Box", 3, "Makes a true/false check box"},
        {"Combo Box", 4, "Create a Scroll Box with defined values"},
        {"Radio Group", 14, "A group of radio buttons"},
        {"Image", 5, "Load an image (*.jpg;*.gif;*.bmp;*.ico;*.emf;*.wmf)"},
        {"Text File", 6, "Load a text file (*.txt;*.rtf)"},
        {"Button", 8, "Create a button"},
        {"Web Label", 10, "Create a web shortcut label"},
        {"Radio Button", 11, "A standard radio button (true/false)"},
        {"Bevel", 12, "Make a simple square frame box"},
        {"File Box", 13, "Add a file or dir select box"},
    };
    return choices;
}

int ChoiceForLetter(char letter) {
    const auto& choices = NewComponentChoices();
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].caption[0] == letter)
            return static_cast<int>(i);
    return -1;
}

}  // namespace qs
