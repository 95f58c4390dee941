// Keys as the system sees them: a character code 0 to 255, or a special
// key numbered from 256 up so it never collides with a character.
#ifndef VELLORIN_CONSOLE_KEY_H_
#define VELLORIN_CONSOLE_KEY_H_

namespace vellorin {

enum KeyCode : int {
  kKeyNone = -1,
  // Character codes that have a meaning of their own.
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 13,
  kKeyCtrlT = 20,
  kKeyCtrlU = 21,
  kKeyCtrlW = 23,
  kKeyCtrlY = 25,
  kKeyEsc = 27,
  // Special keys.
  kKeyUp = 256,
  kKeyDown,
  kKeyLeft,
  kKeyRight,
  kKeyHome,
  kKeyEnd,
  kKeyPgUp,
  kKeyPgDn,
  kKeyInsert,
  kKeyDelete,
  kKeyShiftTab,
  kKeyCtrlLeft,
  kKeyCtrlRight,
  kKeyCtrlHome,
  kKeyCtrlEnd,
  kKeyCtrlBackspace,
  kKeyF1,  // F1 to F12 follow in order
  kKeyF12 = kKeyF1 + 11,
  kKeyAltA,  // Alt-A to Alt-Z follow in order (Alt-C is the cancel key)
  kKeyAltZ = kKeyAltA + 25,
  kKeyCtrlOther,  // any other Ctrl or Alt combination
  // The cancel key: Ctrl-Break (Ctrl-C here) or Alt-C.
  kKeyCancel = 1000,
  // The keyboard has no more keys to give (standard input at its end).
  kKeyEof = 1001,
};

inline bool IsPrintable(int code) { return code >= 32 && code <= 255; }

// A click of the left mouse button on a cell, as one key.
inline constexpr int kKeyClick = 0x100000;
inline int ClickKey(int row, int col) { return kKeyClick + row * 4096 + col; }
inline bool IsClick(int code) { return code >= kKeyClick; }
inline int ClickRow(int code) { return (code - kKeyClick) / 4096; }
inline int ClickCol(int code) { return (code - kKeyClick) % 4096; }

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_KEY_H_
