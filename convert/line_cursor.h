// A walk over the line table data: the current line's tag and value, the
// move to the next line (which lets the keyboard be looked at), the search
// for the first document that every pass over the lines begins with, and
// the rejoining of a line that the pre-processing broke into pieces.
//
// When the load's tags stand for the table (convert/hand_overs.h), the
// tags come from memory, and a line's value is made from the line file the
// load read, data2.txt, which holds the same lines in a quarter of
// data.dbf's bytes and is read in large blocks as the walk goes. Where
// that file no longer stands for what the load read, or cannot be read, a
// line's record is read from data.dbf when its value is asked for,
// together with the lines around it that the pass will want, so a pass
// that looks at the values of a few tags reads a small part of it. Without
// the tags the walk moves the table record by record.
#ifndef VELLORIN_CONVERT_LINE_CURSOR_H_
#define VELLORIN_CONVERT_LINE_CURSOR_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/hand_over_checks.h"
#include "convert/line_tags.h"
#include "convert/reference_parse.h"
#include "convert/runtime.h"
#include "convert/text_rules.h"
#include "tables/file_system.h"
#include "tables/table.h"

namespace vellorin {

// The line file read ahead in large blocks, for a walk that goes forward
// (stepping back one line at most).
class LineFileReader {
 public:
  // Null when the file cannot be opened.
  static std::unique_ptr<LineFileReader> Open(FileSystem& fs) {
    std::unique_ptr<File> file;
    if (fs.Open(kLineFileName, false, false, &file) != 0) return nullptr;
    return std::unique_ptr<LineFileReader>(new LineFileReader(std::move(file)));
  }

  // The `n` bytes at `offset`; null when they cannot be read.
  const char* Bytes(uint64_t offset, size_t n) {
    if (offset < start_ || offset + n > start_ + held_) {
      size_t got = 0;
      if (file_->ReadAt(offset, block_.data(), block_.size(), &got) != 0) got = 0;
      start_ = offset;
      held_ = got;
      if (n > got) return nullptr;
    }
    return block_.data() + (offset - start_);
  }

 private:
  static constexpr size_t kBlock = 128u << 10;

  explicit LineFileReader(std::unique_ptr<File> file)
      : file_(std::move(file)), block_(kBlock) {}

  std::unique_ptr<File> file_;
  std::vector<char> block_;
  uint64_t start_ = 0;  // the file offset of block_'s first byte
  size_t held_ = 0;     // the bytes of the file that block_ holds
};

class LineCursor {
 public:
  // A continuation line's tag, and what the tag reads as past the last line.
  static constexpr std::string_view kContinuation = "   ";

  // `wanted` names the tags whose values the pass reads (continuation
  // lines go with them); empty for a pass that reads every line.
  LineCursor(Runtime& rt, Table& data, std::initializer_list<std::string_view> wanted = {})
      : LineCursor(rt, data, std::span<const std::string_view>(wanted.begin(), wanted.size())) {}
  LineCursor(Runtime& rt, Table& data, std::span<const std::string_view> wanted)
      : rt_(rt),
        data_(data),
        value_(data.NeedField("DATA")),
        tag_(data.NeedField("FIELDN")),
        notes_(rt.line_tags().table_stamp().MatchesFile(rt) ? &rt.line_tags() : nullptr),
        tags_(notes_ != nullptr && rt.takes_hand_overs() ? notes_ : nullptr),
        count_(data.RecCount()),
        recno_(data.RecNo()) {
    for (std::string_view w : wanted) wanted_.push_back(TagCode(w));
    // A table that does not hold a record for each tag is read as it is.
    if (notes_ != nullptr && notes_->Count() != count_) notes_ = tags_ = nullptr;
    if (tags_ != nullptr && tags_->line_file_stamp().MayTake(rt)) {
      lines_ = LineFileReader::Open(rt.env().fs);
    }
    for (int64_t r = 1; lines_ != nullptr && r < recno_ && r <= count_; ++r) {
      offset_ += tags_->LineLength(r) + LineTags::kLineEnd;
    }
    if constexpr (kCheckHandOvers) {
      if (notes_ != nullptr) CheckHandOver(rt, *notes_, tags_ != nullptr, lines_ != nullptr);
    }
  }

  std::string_view Tag() const {
    if (tags_ == nullptr) return data_.Raw(tag_);
    return Eof() ? kContinuation : tags_->At(recno_);
  }
  std::string_view Data() {
    if (lines_ != nullptr) {
      if (value_line_ == recno_ || ReadValue()) return std::string_view(line_value_, kLineValueWidth);
      lines_.reset();  // the file cannot be read: data.dbf from here on
    }
    if (tags_ != nullptr && data_.RecNo() != recno_) Visit();
    return data_.Raw(value_);
  }
  bool Eof() const { return tags_ == nullptr ? data_.Eof() : recno_ > count_; }
  // A continuation line; past the last line the tag reads as blanks too,
  // so the end of the table is tested as well.
  bool AtContinuation() const { return !Eof() && Tag() == kContinuation; }
  void Next() {
    rt_.Poll();
    if (tags_ == nullptr) {
      data_.Skip();
    } else if (recno_ <= count_) {
      if (lines_ != nullptr) offset_ += tags_->LineLength(recno_) + LineTags::kLineEnd;
      ++recno_;
    }
  }
  // To the first line.
  void Top() {
    if (tags_ == nullptr) {
      data_.GoTop();
    } else {
      recno_ = 1;
      offset_ = 0;
    }
  }
  // From where it stands, to the first line whose tag contains `mark`
  // ("PT" or "PT "), then one line on; past the last line when none has it.
  void FindFirstDocument(std::string_view mark) {
    while (!Eof() && !Contains(mark, Tag())) Next();
    Next();
  }

  // Appends the current line's value to `out` as the export's line stood.
  // The pre-processing ends each piece of a broken line with the split
  // marker and carries the rest on a continuation line that begins with
  // the very next byte, so the marker goes and the next piece follows at
  // once: no blank added, none trimmed at the break. Ends on the line's
  // last piece; `out` ends with the blanks that fill that piece's field.
  // A marker with no piece after it (the last line of the table) goes too.
  // A "|||" that the export itself wrote stays, at a line's end as well.
  // Returns whether a piece on a continuation line was joined: the line
  // ran over more than one line of the line table.
  bool AppendWholeLine(std::string& out) {
    for (bool joined = false;; joined = true) {
      const size_t start = out.size();
      out.append(Data());
      if (!BrokenHere()) return joined;
      const std::string_view piece = TrimEnd(std::string_view(out).substr(start));
      if (!piece.ends_with(kSplitMarker)) return joined;
      out.resize(start + piece.size() - kSplitMarker.size());
      if (!NextIfContinuation()) return joined;
    }
  }

 private:
  // Reads at most this many lines at a time.
  static constexpr int64_t kMostLines = 4096;
  // A read goes on over at most this many lines that the pass does not
  // want: reading them costs less than a read of its own.
  static constexpr int64_t kMostSkipped = 8;

  // Whether the pre-processing broke the current line. The notes are in no
  // file, so they are taken also where the runtime declines hand-overs.
  // Without them (a table the load did not make whole, from a line file
  // it did not read as the pre-processing wrote it, or one changed since)
  // there is no telling a break from the export's own "|||" at a line's
  // end; every line of a long abstract or address is broken, while an
  // export ends a line with "|||" hardly ever, so such a marker before a
  // continuation line is then taken for a break.
  bool BrokenHere() const {
    return notes_ == nullptr || notes_->Broken(tags_ != nullptr ? recno_ : data_.RecNo());
  }

  // Moves on when the next line is a continuation line; otherwise stays.
  bool NextIfContinuation() {
    Next();
    if (AtContinuation()) return true;
    if (tags_ == nullptr) {
      data_.Skip(-1);
    } else {
      --recno_;
      if (lines_ != nullptr) offset_ -= tags_->LineLength(recno_) + LineTags::kLineEnd;
    }
    return false;
  }

  // The current line's value from the line file, as the load made it;
  // false when the file does not give its bytes.
  bool ReadValue() {
    if (recno_ > count_) {
      std::memset(line_value_, ' ', kLineValueWidth);  // as past the last record
    } else {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(tags_->LineLength(recno_),
                                                               kLineValueWidth));
      const char* bytes = lines_->Bytes(offset_, n);
      if (bytes == nullptr) return false;
      LineValue(bytes, n, line_value_);
    }
    value_line_ = recno_;
    return true;
  }

  // Whether the pass reads the lines of a tag (not a continuation line's).
  bool Wanted(std::string_view tag) const {
    if (wanted_.empty()) return true;
    const uint32_t code = TagCode(tag);
    for (uint32_t w : wanted_) {
      if (code == w) return true;
    }
    return false;
  }

  // Makes the current line the table's record. A line not read yet comes
  // with the lines after it that the pass wants, in one read, as long as
  // no more than a few lines it does not want lie between them. A
  // continuation line is wanted with the tag it continues.
  void Visit() {
    if (recno_ <= count_ && !data_.Holds(recno_)) {
      int64_t last = recno_;
      bool wanted = true;  // the group of the line the walk stands on
      for (int64_t next = last + 1; next <= count_ && next - recno_ < kMostLines; ++next) {
        if (next - last > kMostSkipped) break;
        const std::string_view tag = tags_->At(next);
        if (!tag.starts_with(' ')) wanted = Wanted(tag);
        if (wanted) last = next;
      }
      data_.Prefetch(recno_, last - recno_ + 1);
    }
    data_.GoTo(recno_);
  }

  Runtime& rt_;
  Table& data_;
  int value_;
  int tag_;
  // The load's notes while they match the table, and its tags while they
  // may be taken besides; null otherwise.
  const LineTags* notes_;
  const LineTags* tags_;
  std::vector<uint32_t> wanted_;  // the codes of the tags the pass reads
  int64_t count_;
  int64_t recno_;  // the current line, when the tags are used
  // The line file while the values come from it, with the offset of the
  // current line there and the value last made.
  std::unique_ptr<LineFileReader> lines_;
  uint64_t offset_ = 0;
  int64_t value_line_ = 0;
  char line_value_[kLineValueWidth];
};

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_LINE_CURSOR_H_
