// How a cell's byte looks on a UTF-8 terminal or in a UTF-8 text: the
// printable ASCII bytes as they are, every other byte as its glyph in code
// page 437 (the box-drawing characters of the error box among them).
#ifndef VELLORIN_CONSOLE_GLYPHS_H_
#define VELLORIN_CONSOLE_GLYPHS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace vellorin {

// The UTF-8 bytes that show `byte`; the byte 0 shows as a blank.
std::string_view GlyphUtf8(uint8_t byte);

// Appends the glyphs of `bytes` to `out`.
void AppendGlyphs(std::string_view bytes, std::string& out);

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_GLYPHS_H_
