// The memo file (.dbt) beside a table with memo fields: 512-byte blocks,
// block 0 the header. Texts are only ever appended at the next free block
// and never freed, so rewriting a field leaves its old text behind.
//
//   offset size  header block
//   0      4     next free block, little-endian (1 in a new file)
//   4      4     block size 512
//   8      7     "Morvane", then 0x00 and zeros to 512
//
// A text of length L is stored as its bytes and 0x1A 0x1A from the start
// of its first block and takes L / 512 + 1 blocks; the file is not padded.
// The next free block is read once and kept; texts are gathered and
// written in large pieces, with the header, at Flush() (and before any
// read), which the table calls before it writes records that may point at
// them, and when it closes.
//
// After a failed write the file is cut back to the whole texts written
// before it, the header keeps the next free block it had, and nothing more
// is written: every block below the header's next free block holds what
// was stored there.
#ifndef VELLORIN_TABLES_MEMO_FILE_H_
#define VELLORIN_TABLES_MEMO_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tables/file_system.h"

namespace vellorin {

class MemoFile {
 public:
  static constexpr uint32_t kBlockSize = 512;
  // Gathered texts are written once this many bytes are waiting.
  static constexpr size_t kFlushBytes = 1 << 20;

  // The header block of a memo file whose next free block is `next_free`.
  static std::string EncodeHeader(uint32_t next_free);

  // With `fresh`, the file was just made with EncodeHeader(1) alone: what
  // Start() would read is known.
  explicit MemoFile(std::unique_ptr<File> file, bool fresh = false);

  // Sets *text to the text stored from `block` up to, not including, the
  // first 0x1A. Returns 0 or the platform code of a failed read, also
  // kEndedEarly where the file ends before that mark (a block past its
  // end, or a file cut short); *text then holds what was read before it.
  [[nodiscard]] int Read(uint32_t block, std::string* text);

  // Reads the next free block and the file's length, which every Append()
  // needs, once: later calls do nothing. Returns 0 or the platform code of
  // the failed read, to be tried again before anything is appended.
  [[nodiscard]] int Start();

  // Stores a non-empty text at the next free block and advances it; once
  // Start() has succeeded. Returns 0 or the platform code of a write that
  // failed on the way (or before); on success *block is the text's first
  // block.
  [[nodiscard]] int Append(std::string_view text, uint32_t* block);

  // Writes the gathered texts and the header's next free block. Returns 0
  // or the platform code of the failed write, again at every later call.
  [[nodiscard]] int Flush();

  File& file() { return *file_; }

 private:
  std::unique_ptr<File> file_;
  bool started_ = false;
  uint32_t next_ = 1;          // the next free block
  bool header_due_ = false;    // next_ differs from the header
  uint64_t size_ = 0;          // the file's length, gathered bytes aside
  uint64_t pending_at_ = 0;    // where the gathered bytes go
  std::string pending_;
  int failure_ = 0;            // the platform code of the failed write
  // The bytes read ahead from ahead_at_ on, kept until the file is
  // written: a read takes from kLeastAhead to kMostAhead bytes.
  static constexpr size_t kLeastAhead = 4096;
  static constexpr size_t kMostAhead = 256 * 1024;
  std::unique_ptr<char[]> ahead_;
  uint64_t ahead_at_ = 0;
  size_t ahead_held_ = 0;
  size_t ahead_want_ = kLeastAhead;
};

}  // namespace vellorin

#endif  // VELLORIN_TABLES_MEMO_FILE_H_
