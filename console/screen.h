// The screen model: R rows by C columns of cells, each one byte and one
// colour, plus a logical cursor that may stand beyond the last column.
// Pure data; the display drivers render it.
#ifndef VELLORIN_CONSOLE_SCREEN_H_
#define VELLORIN_CONSOLE_SCREEN_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin {

// A colour pair: foreground in the low nibble, background in the high one,
// colour numbers as on a PC text screen (0 black, 1 blue, 4 red, 7 white,
// 15 bright white).
using Attr = uint8_t;
inline constexpr Attr MakeAttr(int fg, int bg) {
  return static_cast<Attr>((fg & 15) | ((bg & 15) << 4));
}
inline constexpr Attr kStandard = MakeAttr(7, 0);    // W/N
inline constexpr Attr kEnhanced = MakeAttr(0, 7);    // N/W, field in edit
inline constexpr Attr kUnselected = MakeAttr(0, 7);  // N/W, field shown
inline constexpr Attr kBoxColour = MakeAttr(15, 4);  // bright white on red
inline constexpr Attr kButtonSelected = MakeAttr(15, 1);  // on blue

struct Cell {
  uint8_t ch = ' ';
  Attr attr = kStandard;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  Screen(int rows, int cols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  bool cursor_visible() const { return cursor_visible_; }

  // Cells outside the screen are ignored on write and blank on read.
  const Cell& At(int row, int col) const;
  void Put(int row, int col, uint8_t ch, Attr attr) {
    if (!Inside(row, col)) return;
    Cell& cell = CellAt(row, col);
    const Cell wanted{ch, attr};
    if (cell == wanted) return;
    cell = wanted;
    ++version_;
  }
  // The cells of a row on the screen (0 <= row < rows()), cols() of them.
  const Cell* RowCells(int row) const {
    return &cells_[static_cast<size_t>(row) * static_cast<size_t>(cols_)];
  }
  void SetCursor(int row, int col);
  void ShowCursor(bool visible);
  // Whether clicks should be reported while this screen is shown (the
  // error box wants them; the rest of the time the terminal keeps its own
  // use of the mouse, such as selecting text).
  bool wants_mouse() const { return wants_mouse_; }
  void WantMouse(bool on);
  void Clear();
  // Blanks cells [col, cols) of row in the standard colour.
  void BlankRowPart(int row, int col);
  // Moves every row up one; the new bottom row is blank.
  void ScrollUp();
  // The characters of one row, for tests and the plain-text driver.
  std::string RowText(int row) const;
  // Counts changes, so a driver can tell whether anything is new.
  uint64_t version() const { return version_; }

 private:
  bool Inside(int row, int col) const {
    return row >= 0 && row < rows_ && col >= 0 && col < cols_;
  }
  Cell& CellAt(int row, int col) {
    return cells_[static_cast<size_t>(row) * static_cast<size_t>(cols_) +
                  static_cast<size_t>(col)];
  }

  int rows_;
  int cols_;
  std::vector<Cell> cells_;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  bool cursor_visible_ = true;
  bool wants_mouse_ = false;
  uint64_t version_ = 0;
};

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_SCREEN_H_
