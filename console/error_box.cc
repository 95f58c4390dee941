// Layout, drawing and keys of the error box. The box is drawn straight
// into the screen model in its own colours, whatever the console switch
// says, and the cells under it are saved and put back on every way out.
#include "console/error_box.h"

#include <algorithm>
#include <cassert>

#include "tables/text_bytes.h"

namespace vellorin {

namespace {

// Single-line box characters, code page 437.
constexpr uint8_t kTopLeft = 0xDA;
constexpr uint8_t kTopRight = 0xBF;
constexpr uint8_t kBottomLeft = 0xC0;
constexpr uint8_t kBottomRight = 0xD9;
constexpr uint8_t kHorizontal = 0xC4;
constexpr uint8_t kVertical = 0xB3;

// For 80 columns the default inside width is (80 - 4) * 3 / 4 = 57 and the maximum is 76; both are
// at least 1.
int DefaultWidth(int cols) { return std::max((cols - 4) * 3 / 4, 1); }
int MaxWidth(int cols) { return std::max(cols - 4, 1); }
int Len(const std::string& s) { return static_cast<int>(s.size()); }

// top, left, bottom and right are the frame's own cells, inclusive. The frame is W + 4 columns
// wide: a border and a blank column on each side. It is line count + 4 rows high: the top border,
// the lines, a blank row, the button row and the bottom border.
struct Layout {
  std::vector<std::string> lines;  // those shown
  int width = 0;                   // inside, W
  int buttons_width = 0;           // B
  int top = 0, left = 0, bottom = 0, right = 0;
  // Each button takes its label length + 4 columns, so B is their sum. The buttons start (W - B) /
  // 2 columns into the inside, which centres them.
  int FirstButton() const { return left + 3 + (width - buttons_width) / 2; }
};

// Example for 24 by 80 and one line "Disk full" (9): w becomes 9 + 4 = 13. Buttons "Quit" and
// "Retry" give B = 8 + 9 = 17, so W = 17. Then left = (80 - 21) / 2 = 29, right = 49, top = (24 -
// 5) / 2 = 9 and bottom = 13.
Layout Arrange(std::string_view message, const std::vector<std::string>& buttons,
               int rows, int cols) {
  Layout box;
  box.lines = FoldMessage(message, cols);
  int w = 0;
  for (const std::string& line : box.lines) w = std::max(w, Len(line));
  const int default_width = DefaultWidth(cols);
  if (box.lines.size() == 1 && w < default_width) w = std::min(w + 4, default_width);
  for (const std::string& label : buttons) box.buttons_width += Len(label) + 4;
  box.buttons_width = std::min(box.buttons_width, MaxWidth(cols));
  box.width = std::max(w, box.buttons_width);
  // Lines beyond rows - 4 are dropped so the frame and the button row still fit on the screen.
  const int line_count = std::clamp(static_cast<int>(box.lines.size()), 0,
                                    std::max(rows - 4, 0));
  box.lines.resize(static_cast<size_t>(line_count));
  box.top = (rows - line_count - 4) / 2;
  box.left = (cols - box.width - 4) / 2;
  box.bottom = box.top + line_count + 3;
  box.right = box.left + box.width + 3;
  return box;
}

void PutText(Screen& screen, int row, int col, std::string_view text, Attr attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    screen.Put(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr);
  }
}

void DrawFrame(Screen& screen, const Layout& box) {
  for (int r = box.top; r <= box.bottom; ++r) {
    for (int c = box.left; c <= box.right; ++c) {
      const bool top = r == box.top, bottom = r == box.bottom;
      const bool left = c == box.left, right = c == box.right;
      uint8_t ch = ' ';
      if ((top || bottom) && (left || right)) {
        ch = top ? (left ? kTopLeft : kTopRight) : (left ? kBottomLeft : kBottomRight);
      } else if (top || bottom) {
        ch = kHorizontal;
      } else if (left || right) {
        ch = kVertical;
      }
      screen.Put(r, c, ch, kBoxColour);
    }
  }
  // Each line is cut to W and centred: for W = 13 and a 9-byte line, col = left + 2 + (14 - 9) / 2
  // = left + 4.
  for (size_t k = 0; k < box.lines.size(); ++k) {
    const std::string shown = box.lines[k].substr(0, static_cast<size_t>(box.width));
    const int col = box.left + 2 + (box.width + 1 - Len(shown)) / 2;
    PutText(screen, box.top + 1 + static_cast<int>(k), col, shown, kBoxColour);
  }
}

void DrawButtons(Screen& screen, const Layout& box,
                 const std::vector<std::string>& buttons, size_t selected) {
  // Each label is drawn with a blank on each side in the button colour; the step of label length +
  // 4 leaves two uncoloured columns between buttons.
  int col = box.FirstButton();
  for (size_t i = 0; i < buttons.size(); ++i) {
    const Attr attr = i == selected ? kButtonSelected : kBoxColour;
    PutText(screen, box.bottom - 1, col, " " + buttons[i] + " ", attr);
    col += Len(buttons[i]) + 4;
  }
}

// What a key does in the box: a button index, -1 for Esc, -2 for nothing.
constexpr int kNoChoice = -2;

// The button whose label was clicked, or kNoChoice.
int ClickedButton(int key, const Layout& box, const std::vector<std::string>& buttons) {
  // Only the label's own columns count as a hit, not the blanks around it, hence label = col + 1;
  // any other row gives no choice.
  if (ClickRow(key) != box.bottom - 1) return kNoChoice;
  int col = box.FirstButton();
  for (size_t i = 0; i < buttons.size(); ++i) {
    const int label = col + 1;
    if (ClickCol(key) >= label && ClickCol(key) < label + Len(buttons[i])) {
      return static_cast<int>(i);
    }
    col += Len(buttons[i]) + 4;
  }
  return kNoChoice;
}

// Arrow and Tab keys move the selection with wrap-around, for example Left from button 0 of 3
// gives (0 + 3 - 1) % 3 = 2. Enter or space chooses the selected button and Esc gives -1. A
// printable key chooses the first button whose label starts with it, in either case.
int ChoiceFor(int key, size_t& selected, const std::vector<std::string>& buttons,
              const Layout& box) {
  if (IsClick(key)) return ClickedButton(key, box, buttons);
  const size_t n = buttons.size();
  switch (key) {
    case kKeyLeft: case kKeyShiftTab: selected = (selected + n - 1) % n; return kNoChoice;
    case kKeyRight: case kKeyTab: selected = (selected + 1) % n; return kNoChoice;
    case kKeyEnter: case ' ': return static_cast<int>(selected);
    case kKeyEsc: return -1;
    // The end of input chooses the first button, so a scripted run that runs out of keys still
    // leaves the box.
    case kKeyEof: return 0;
    default: break;
  }
  if (!IsPrintable(key)) return kNoChoice;
  for (size_t i = 0; i < n; ++i) {
    if (!buttons[i].empty() && AsciiLower(buttons[i][0]) == AsciiLower(static_cast<char>(key))) {
      return static_cast<int>(i);
    }
  }
  return kNoChoice;
}

// The cells and cursor under the box, put back when it closes.
class SavedArea {
 public:
  // The cells are copied row by row, left to right, together with the cursor's position and
  // visibility; Restore walks the same order.
  SavedArea(Screen& screen, const Layout& box)
      : screen_(screen), box_(box), row_(screen.cursor_row()),
        col_(screen.cursor_col()), visible_(screen.cursor_visible()) {
    for (int r = box.top; r <= box.bottom; ++r) {
      for (int c = box.left; c <= box.right; ++c) cells_.push_back(screen.At(r, c));
    }
  }
  void Restore() {
    size_t i = 0;
    for (int r = box_.top; r <= box_.bottom; ++r) {
      for (int c = box_.left; c <= box_.right; ++c, ++i) {
        screen_.Put(r, c, cells_[i].ch, cells_[i].attr);
      }
    }
    screen_.SetCursor(row_, col_);
    screen_.ShowCursor(visible_);
  }

 private:
  Screen& screen_;
  // This is a reference, so the Layout must outlive the SavedArea, as the local box in
  // ShowErrorBox does.
  const Layout& box_;
  int row_, col_;
  bool visible_;
  std::vector<Cell> cells_;
};

}  // namespace

// Each ';' starts a new line. A part wider than the default width breaks at its last blank within
// that width, and the blank is dropped. A part with no such blank stays whole if it fits the
// maximum width, and otherwise breaks at the first later blank up to the maximum. Failing that, it
// is cut hard: for 80 columns, a 100-byte word becomes 76 + 24.
std::vector<std::string> FoldMessage(std::string_view message, int cols) {
  const size_t default_width = static_cast<size_t>(DefaultWidth(cols));
  const size_t max_width = static_cast<size_t>(MaxWidth(cols));
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = message.find(';', start);
    std::string rest(message.substr(start, end == std::string_view::npos
                                               ? std::string_view::npos
                                               : end - start));
    while (rest.size() > default_width) {
      // The search starts at default_width - 1, so the line before the blank is at most 56 bytes
      // wide for 80 columns.
      size_t blank = rest.rfind(' ', default_width - 1);
      if (blank == std::string::npos) {
        if (rest.size() <= max_width) break;  // grows to the maximum width
        blank = rest.find(' ', default_width);
        if (blank == std::string::npos || blank > max_width) {
          lines.push_back(rest.substr(0, max_width));
          rest.erase(0, max_width);
          continue;
        }
      }
      lines.push_back(rest.substr(0, blank));
      rest.erase(0, blank + 1);
    }
    // The rest may be empty: a trailing ';', or an empty message, gives an empty line.
    lines.push_back(rest);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// Returns the index of the chosen button, or -1 for Esc. The cursor is hidden and the mouse asked
// for while the box is up, and the buttons are redrawn after each key so the selection shows.
int ShowErrorBox(Console& console, std::string_view message,
                 const std::vector<std::string>& buttons) {
  assert(!buttons.empty());  // "Quit" is always offered
  Screen& screen = console.screen();
  const Layout box = Arrange(message, buttons, screen.rows(), screen.cols());
  SavedArea saved(screen, box);
  screen.ShowCursor(false);
  screen.WantMouse(true);
  DrawFrame(screen, box);
  size_t selected = 0;
  int choice = kNoChoice;
  while (choice == kNoChoice) {
    DrawButtons(screen, box, buttons, selected);
    // The raw read presents the screen before it waits and hands back the cancel key and the end
    // of input, so the box can handle both itself.
    const int key = console.ReadRawKey();
    // The screen under the box and the mouse setting are put back before Cancel, because Cancel
    // does not return.
    if (key == kKeyCancel) {
      saved.Restore();
      screen.WantMouse(false);
      console.Cancel();
    }
    choice = ChoiceFor(key, selected, buttons, box);
  }
  saved.Restore();
  screen.WantMouse(false);
  return choice;
}

}  // namespace vellorin
