// Decoding of terminal input. Sequences are the common xterm/VT ones:
// CSI (ESC [) with optional "1;m" modifiers and a final letter or "~",
// SS3 (ESC O) for arrows and F1-F4, and the Linux console's ESC [ [ A-E.
// With ISIG off, Ctrl-C arrives as 0x03 and Alt-C as ESC c: both cancel.
#include "console/key_decoder.h"

#include <vector>

#include "console/key.h"

namespace vellorin {

namespace {

constexpr unsigned char kEscByte = 0x1B;
constexpr int kCtrlModifier = 5;

DecodeResult Key(int key, size_t consumed) { return {key, consumed, false}; }
DecodeResult NeedMore() { return {kKeyNone, 0, true}; }

// Arrow-like final letters of CSI and SS3 sequences, plain or with Ctrl.
int FinalLetterKey(unsigned char final, int modifier) {
  const bool ctrl = modifier == kCtrlModifier;
  const bool plain = modifier <= 2;  // none, or Shift: taken as the plain key
  switch (final) {
    case 'A': return plain ? kKeyUp : kKeyCtrlOther;
    case 'B': return plain ? kKeyDown : kKeyCtrlOther;
    case 'C': return plain ? kKeyRight : ctrl ? kKeyCtrlRight : kKeyCtrlOther;
    case 'D': return plain ? kKeyLeft : ctrl ? kKeyCtrlLeft : kKeyCtrlOther;
    case 'H': return plain ? kKeyHome : ctrl ? kKeyCtrlHome : kKeyCtrlOther;
    case 'F': return plain ? kKeyEnd : ctrl ? kKeyCtrlEnd : kKeyCtrlOther;
    case 'P': case 'Q': case 'R': case 'S':
      return plain ? kKeyF1 + (final - 'P') : kKeyCtrlOther;
    case 'Z': return kKeyShiftTab;
    default: return kKeyNone;
  }
}

// "ESC [ n ~" keys, by n.
int TildeKey(int code, int modifier) {
  const bool plain = modifier <= 2;
  const bool ctrl = modifier == kCtrlModifier;
  switch (code) {
    case 1: case 7: return plain ? kKeyHome : ctrl ? kKeyCtrlHome : kKeyCtrlOther;
    case 4: case 8: return plain ? kKeyEnd : ctrl ? kKeyCtrlEnd : kKeyCtrlOther;
    case 2: return plain ? kKeyInsert : kKeyCtrlOther;
    case 3: return plain ? kKeyDelete : kKeyCtrlOther;
    case 5: return plain ? kKeyPgUp : kKeyCtrlOther;
    case 6: return plain ? kKeyPgDn : kKeyCtrlOther;
    default: break;
  }
  int f = 0;  // function key number, 0 for none
  if (code >= 11 && code <= 15) f = code - 10;
  else if (code >= 17 && code <= 21) f = code - 11;
  else if (code == 23 || code == 24) f = code - 12;
  if (f == 0) return kKeyNone;
  return plain ? kKeyF1 + f - 1 : kKeyCtrlOther;
}

// ESC [ ... : parameters are digits and ';', then one final byte.
DecodeResult DecodeCsi(std::span<const unsigned char> b, bool more) {
  if (b.size() >= 3 && b[2] == '[') {  // Linux console F1-F5: ESC [ [ A-E
    if (b.size() < 4) return more ? NeedMore() : Key(kKeyCtrlOther, 3);
    const unsigned char c = b[3];
    return Key(c >= 'A' && c <= 'E' ? kKeyF1 + (c - 'A') : kKeyNone, 4);
  }
  std::vector<int> params;
  int current = -1;
  const bool mouse = b.size() >= 3 && b[2] == '<';  // ESC [ < b ; x ; y M
  for (size_t i = mouse ? 3 : 2; i < b.size(); ++i) {
    const unsigned char c = b[i];
    if (mouse && (c == 'M' || c == 'm')) {
      if (current >= 0) params.push_back(current);
      const bool left_press = c == 'M' && params.size() == 3 && params[0] == 0;
      return Key(left_press ? ClickKey(params[2] - 1, params[1] - 1) : kKeyNone, i + 1);
    }
    if (c >= '0' && c <= '9') {
      current = (current < 0 ? 0 : current * 10) + (c - '0');
      if (current > 9999) current = 9999;
    } else if (c == ';') {
      params.push_back(current < 0 ? 1 : current);
      current = -1;
    } else if (c >= 0x40 && c <= 0x7E) {
      if (current >= 0) params.push_back(current);
      const int modifier = params.size() >= 2 ? params[1] : 1;
      const int key = c == '~' ? TildeKey(params.empty() ? 0 : params[0], modifier)
                               : FinalLetterKey(c, modifier);
      return Key(key, i + 1);
    } else {
      return Key(kKeyNone, i + 1);  // not a sequence we know: drop it
    }
  }
  if (more) return NeedMore();
  // Cut short with nothing to follow: ESC [ alone is Alt-[.
  return Key(b.size() == 2 ? kKeyCtrlOther : kKeyNone, b.size());
}

DecodeResult DecodeEscape(std::span<const unsigned char> b, bool more) {
  if (b.size() == 1) return more ? NeedMore() : Key(kKeyEsc, 1);
  const unsigned char next = b[1];
  if (next == '[') return DecodeCsi(b, more);
  if (next == 'O') {
    if (b.size() < 3) return more ? NeedMore() : Key(kKeyAltA + ('o' - 'a'), 2);
    if (b[2] == 'M') return Key(kKeyEnter, 3);  // keypad Enter
    const int key = FinalLetterKey(b[2], 1);
    return Key(key == kKeyShiftTab ? kKeyNone : key, 3);
  }
  if (next == 'c' || next == 'C') return Key(kKeyCancel, 2);
  if (next >= 'a' && next <= 'z') return Key(kKeyAltA + (next - 'a'), 2);
  if (next >= 'A' && next <= 'Z') return Key(kKeyAltA + (next - 'A'), 2);
  if (next == kEscByte) return Key(kKeyEsc, 1);  // Esc, then whatever follows
  return Key(kKeyCtrlOther, 2);
}

// A UTF-8 character: the byte itself when its code point fits in one byte,
// nothing when it does not, the lead byte as it is when the bytes are not
// UTF-8 after all (input in a single-byte code page).
DecodeResult DecodeUtf8(std::span<const unsigned char> b, bool more) {
  const unsigned char lead = b[0];
  size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (length == 0) return Key(lead, 1);
  for (size_t i = 1; i < length; ++i) {
    if (i >= b.size()) return more ? NeedMore() : Key(lead, 1);
    if ((b[i] & 0xC0) != 0x80) return Key(lead, 1);
  }
  if (length == 2) {
    const int code_point = ((lead & 0x1F) << 6) | (b[1] & 0x3F);
    if (code_point <= 0xFF) return Key(code_point, 2);
  }
  return Key(kKeyNone, length);
}

}  // namespace

DecodeResult DecodeKey(std::span<const unsigned char> bytes, bool more_may_come) {
  if (bytes.empty()) return more_may_come ? NeedMore() : Key(kKeyNone, 0);
  const unsigned char b = bytes[0];
  switch (b) {
    case kEscByte: return DecodeEscape(bytes, more_may_come);
    case 0x03: return Key(kKeyCancel, 1);
    case 0x7F: return Key(kKeyBackspace, 1);
    case 0x08: return Key(kKeyCtrlBackspace, 1);
    case '\r': case '\n': return Key(kKeyEnter, 1);
    default: break;
  }
  if (b >= 0x80) return DecodeUtf8(bytes, more_may_come);
  return Key(b, 1);
}

}  // namespace vellorin
