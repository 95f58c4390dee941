// The tags of the line table's records, kept in memory by the load that
// writes them, so that a pass over the lines learns which lines it needs
// without reading the others: a pass that wants only its own tags then
// reads a small part of data.dbf.
//
// With each tag goes the length of its line in data2.txt, the file the
// load read: a record of data.dbf is made from its line alone, so a pass
// can read the lines from that file, a quarter of data.dbf's size.
//
// With them goes one bit per line: whether the pre-processing broke the
// line there, ending it with the split marker. Only the pre-processing
// knows that; in data.dbf a break looks like an export whose own text ends
// a line with "|||". It notes each line of data2.txt as it writes it, and
// the load, which reads that file back one record per line, takes the
// notes for its records.
//
// Two stamps say when these stand for their files (convert/hand_overs.h):
// the line file's, sealed by the pre-processing on data2.txt, and the line
// table's, sealed by the load on data.dbf.
#ifndef VELLORIN_CONVERT_LINE_TAGS_H_
#define VELLORIN_CONVERT_LINE_TAGS_H_

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "convert/hand_overs.h"

namespace vellorin {

// The line file the pre-processing writes and the load reads.
inline constexpr const char* kLineFileName = "data2.txt";
// The line table the load writes and the passes read.
inline constexpr const char* kLineTableFileName = "data.dbf";
// The line table's DATA field: a line from its fourth byte to its 210th.
inline constexpr size_t kLineValueWidth = 210;
inline constexpr size_t kLineTagWidth = 3;

// DATA of a line of `length` bytes, of which the first kLineValueWidth (or
// all) are at `line`: its bytes after the tag, filled with blanks.
void LineValue(const char* line, size_t length, char* value);

// A three-byte tag as one number, so that looking a line's tag up among a
// pass's tags is a few integer compares.
constexpr uint32_t TagCode(std::string_view tag) {
  return tag.size() < 3 ? 0
                        : uint32_t{static_cast<unsigned char>(tag[0])} << 16 |
                              uint32_t{static_cast<unsigned char>(tag[1])} << 8 |
                              uint32_t{static_cast<unsigned char>(tag[2])};
}

// Where a tag stands in a pass's list of tags, found in a few steps
// however long the list: the passes look up the tag of every line.
class TagIndex {
 public:
  static constexpr int kNone = -1;

  explicit TagIndex(std::span<const std::string_view> tags) {
    assert(tags.size() < kSlots);
    for (size_t k = 0; k < tags.size(); ++k) {
      const uint32_t code = TagCode(tags[k]);
      if (Find(code) != kNone) continue;  // the first of equal tags wins
      size_t slot = Slot(code);
      while (slots_[slot].index != kNone) slot = (slot + 1) % kSlots;
      slots_[slot] = {code, static_cast<int>(k)};
    }
  }

  // The position of `tag` in the list, or kNone.
  int Find(std::string_view tag) const { return Find(TagCode(tag)); }

 private:
  static constexpr size_t kSlots = 256;  // lists are far shorter
  struct Entry {
    uint32_t code = 0;
    int index = kNone;
  };

  static size_t Slot(uint32_t code) { return (code * 0x9E3779B1u) >> 24; }
  int Find(uint32_t code) const {
    for (size_t slot = Slot(code);; slot = (slot + 1) % kSlots) {
      const Entry& e = slots_[slot];
      if (e.index == kNone || e.code == code) return e.index;
    }
  }

  std::array<Entry, kSlots> slots_{};
};

class LineTags {
 public:
  static constexpr size_t kWidth = kLineTagWidth;  // FIELDN

  // --- the pre-processing, as it writes data2.txt ---

  // data2.txt is being written anew: nothing is known of it until it is
  // finished, and the line table's records have other breaks.
  void StartLineFile() {
    broken_.clear();
    unbroken_run_ = 0;
    line_file_.Void();
    table_.Void();
  }
  // `lines` more lines ended where the export's lines end.
  void AddWholeLines(size_t lines) { unbroken_run_ += lines; }
  // One more line, ended by the split marker.
  void AddBrokenLine() {
    broken_.resize(broken_.size() + unbroken_run_, false);
    unbroken_run_ = 0;
    broken_.push_back(true);
  }
  // Sealed once data2.txt is written whole and closed, lines as noted.
  HandOverStamp& line_file_stamp() { return line_file_; }
  const HandOverStamp& line_file_stamp() const { return line_file_; }

  // --- the load ---

  // Forgets every tag: the line table is being made anew, or no pass over
  // it is to come.
  void Clear() {
    tags_ = std::string();
    lengths_ = std::vector<uint8_t>();
    long_lengths_.clear();
    table_.Void();
  }
  // The next line's tag, and its length in the line file without the
  // CR LF that ends it.
  void Add(std::string_view tag, uint64_t length) {
    const size_t at = tags_.size();
    tags_.resize(at + kWidth, ' ');
    for (size_t k = 0; k < kWidth && k < tag.size(); ++k) tags_[at + k] = tag[k];
    if (length >= kLongLine) {
      long_lengths_[lengths_.size()] = length;
      lengths_.push_back(kLongLine);
    } else {
      lengths_.push_back(static_cast<uint8_t>(length));
    }
  }
  // Sealed once data.dbf is closed, when it holds a record for each tag
  // added, one per line of the line file noted above, and nothing more.
  HandOverStamp& table_stamp() { return table_; }
  const HandOverStamp& table_stamp() const { return table_; }

  // --- the passes ---

  // The tags added.
  int64_t Count() const { return static_cast<int64_t>(tags_.size() / kWidth); }
  // The tag of record `recno` (from 1; at most the record count).
  std::string_view At(int64_t recno) const {
    return std::string_view(tags_).substr(static_cast<size_t>(recno - 1) * kWidth, kWidth);
  }
  // Whether the pre-processing ended record `recno`'s line with the split
  // marker.
  bool Broken(int64_t recno) const {
    const auto line = static_cast<size_t>(recno - 1);
    return line < broken_.size() && broken_[line];
  }
  // The length of record `recno`'s line in the line file, without the
  // CR LF that ends it; the next line begins kLineEnd bytes after it.
  uint64_t LineLength(int64_t recno) const {
    const auto line = static_cast<size_t>(recno - 1);
    return lengths_[line] == kLongLine ? long_lengths_.at(line) : uint64_t{lengths_[line]};
  }
  static constexpr uint64_t kLineEnd = 2;  // CR LF

 private:
  static constexpr uint8_t kLongLine = 255;  // the length is in long_lengths_

  std::string tags_;
  std::vector<uint8_t> lengths_;  // per line: its length, or kLongLine
  std::unordered_map<size_t, uint64_t> long_lengths_;  // by line from 0
  HandOverStamp table_;
  // Bit k: line k + 1 of data2.txt was broken. Lines after the last break
  // are whole and have no bit.
  std::vector<bool> broken_;
  size_t unbroken_run_ = 0;  // whole lines since the last bit
  HandOverStamp line_file_;
};

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_LINE_TAGS_H_
