// Turns the bytes a terminal sends into keys: escape sequences of the
// special keys, control bytes, and UTF-8 characters that fit in one byte.
// Pure: no reading, no timing; the terminal driver decides how long to
// wait for the rest of a sequence.
#ifndef VELLORIN_CONSOLE_KEY_DECODER_H_
#define VELLORIN_CONSOLE_KEY_DECODER_H_

#include <cstddef>
#include <span>

namespace vellorin {

struct DecodeResult {
  int key = -1;           // a KeyCode or a character code; kKeyNone to skip
  size_t consumed = 0;    // bytes used from the front of the input
  bool need_more = false;  // the bytes begin a sequence that is not complete
};

// Decodes the first key of `bytes`. When the bytes could be the start of a
// longer sequence and `more_may_come`, returns need_more (consumed 0) so
// the caller can wait for the rest; otherwise decides with what is there:
// a lone ESC is the Esc key. Bytes that make no key (an unknown sequence,
// a character beyond one byte) are consumed with key kKeyNone.
DecodeResult DecodeKey(std::span<const unsigned char> bytes, bool more_may_come);

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_KEY_DECODER_H_
