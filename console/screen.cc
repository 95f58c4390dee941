// The screen model's cells and cursor. Every change bumps the version, so
// a driver that remembers the version it last showed can skip an unchanged
// screen. Nothing here knows how the screen reaches the user.
#include "console/screen.h"

#include <algorithm>

namespace vellorin {

namespace {
const Cell kBlankCell{};
}  // namespace

Screen::Screen(int rows, int cols)
    : rows_(std::max(rows, 1)),
      cols_(std::max(cols, 1)),
      cells_(static_cast<size_t>(rows_) * static_cast<size_t>(cols_)) {}

const Cell& Screen::At(int row, int col) const {
  if (!Inside(row, col)) return kBlankCell;
  return cells_[static_cast<size_t>(row) * static_cast<size_t>(cols_) +
                static_cast<size_t>(col)];
}

void Screen::SetCursor(int row, int col) {
  if (row == cursor_row_ && col == cursor_col_) return;
  cursor_row_ = row;
  cursor_col_ = col;
  ++version_;
}

void Screen::WantMouse(bool on) {
  if (on == wants_mouse_) return;
  wants_mouse_ = on;
  ++version_;
}

void Screen::ShowCursor(bool visible) {
  if (visible == cursor_visible_) return;
  cursor_visible_ = visible;
  ++version_;
}

void Screen::Clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{});
  cursor_row_ = 0;
  cursor_col_ = 0;
  ++version_;
}

void Screen::BlankRowPart(int row, int col) {
  if (row < 0 || row >= rows_) return;
  for (int c = std::max(col, 0); c < cols_; ++c) CellAt(row, c) = Cell{};
  ++version_;
}

void Screen::ScrollUp() {
  const auto row_cells = static_cast<std::ptrdiff_t>(cols_);
  std::move(cells_.begin() + row_cells, cells_.end(), cells_.begin());
  std::fill(cells_.end() - row_cells, cells_.end(), Cell{});
  ++version_;
}

std::string Screen::RowText(int row) const {
  std::string text;
  if (row < 0 || row >= rows_) return text;
  text.reserve(static_cast<size_t>(cols_));
  for (int c = 0; c < cols_; ++c) text.push_back(static_cast<char>(At(row, c).ch));
  return text;
}

}  // namespace vellorin
