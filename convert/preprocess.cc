// Pre-processing of the export. The block size of 100 bytes is part of the
// format of data2.txt: it fixes where long lines break, and the passes
// rejoin the pieces at the breaks it notes. The blocks are worked off from
// large reads and their output gathered into large writes.
#include "convert/preprocess.h"

#include <cstring>
#include <vector>

namespace vellorin {
namespace {

constexpr size_t kBlock = 100;
constexpr size_t kBlocksPerRead = 2621;  // reads of about 256 KB
constexpr size_t kWriteChunk = 256 * 1024;
constexpr std::string_view kSplit = "|||\r\n   ";
constexpr size_t kNone = std::string::npos;

// The block with 0xFF and 0xFE deleted; returns its length in `kept`.
size_t DeleteMarks(std::string_view block, char* kept) {
  size_t m = 0;
  for (char c : block) {
    if (c != '\xFF' && c != '\xFE') kept[m++] = c;
  }
  return m;
}

// The position of the first c in s[from, to), or `to`.
size_t Find(const char* s, size_t from, size_t to, char c) {
  const void* at = std::memchr(s + from, c, to - from);
  return at == nullptr ? to : static_cast<size_t>(static_cast<const char*>(at) - s);
}

struct Joined {
  size_t lines;  // LFs written: the lines they end
  bool cr_open;  // the last byte out is a CR that a next CR would join
};

// LF becomes CR LF, then each CR CR (left to right, no overlap) one CR, so
// LF and CR LF both come out as CR LF. Done in one scan: `drop_cr` says
// that the last byte out was a CR that a following CR joins. Text between
// line-end bytes is copied as a whole; in an export that is nearly all.
Joined JoinLineEnds(const char* s, size_t m, std::string* out) {
  bool drop_cr = false;
  size_t lines = 0;
  size_t i = 0;
  while (i < m) {
    const size_t line_end = Find(s, i, m, '\n');
    while (i < line_end) {
      const size_t text_end = Find(s, i, line_end, '\r');
      if (text_end > i) {
        out->append(s + i, text_end - i);
        drop_cr = false;
        i = text_end;
      }
      if (i < line_end) {  // a CR
        if (!drop_cr) out->push_back('\r');
        drop_cr = !drop_cr;
        ++i;
      }
    }
    if (i < m) {  // the LF
      if (!drop_cr) out->push_back('\r');
      out->push_back('\n');
      drop_cr = false;
      ++lines;
      ++i;
    }
  }
  return {lines, drop_cr};
}

// The whole blocks of one read looked over at once for the blocks that
// pass through unchanged: no 0xFF or 0xFE in the read, and every CR and
// LF of the block in CR LF pairs inside it. Such a block is copied as it
// is, its lines ended where the export ends them, or, with no pair at all,
// ended by the split marker; the others are worked on byte by byte. Most
// blocks of an export with CR LF line ends are plain.
class BlockSurvey {
 public:
  static constexpr int kNotPlain = -1;

  void Look(const char* s, size_t blocks) {
    plain_lines_.assign(blocks, kNotPlain);
    const size_t size = blocks * kBlock;
    if (std::memchr(s, '\xFF', size) != nullptr || std::memchr(s, '\xFE', size) != nullptr) return;
    Positions(s, size, '\n', &lfs_);
    Positions(s, size, '\r', &crs_);
    size_t lf = 0, cr = 0;
    for (size_t b = 0; b < blocks; ++b) {
      const size_t start = b * kBlock, end = start + kBlock;
      int lines = 0;
      bool paired = true;
      for (; lf < lfs_.size() && lfs_[lf] < end; ++lf, ++lines) {
        paired = paired && lfs_[lf] > start && s[lfs_[lf] - 1] == '\r';
      }
      int crs = 0;
      for (; cr < crs_.size() && crs_[cr] < end; ++cr) ++crs;
      // As many CRs as paired LFs: no CR of its own, none waiting for the
      // next block's LF.
      if (paired && crs == lines) plain_lines_[b] = lines;
    }
  }

  // The lines that block `b` ends when it is plain, else kNotPlain.
  int PlainLines(size_t b) const { return plain_lines_[b]; }

 private:
  static void Positions(const char* s, size_t size, char c, std::vector<uint32_t>* at) {
    at->clear();
    for (const char* p = s; (p = static_cast<const char*>(std::memchr(p, c, size - (p - s))));
         ++p) {
      at->push_back(static_cast<uint32_t>(p - s));
    }
  }

  std::vector<int> plain_lines_;
  std::vector<uint32_t> lfs_, crs_;
};

// The blocks, in order, into the bytes of data2.txt, each line noted as
// whole or broken. A CR that ends a block's bytes is the first half of a
// line end only when the next byte kept from the export is an LF, which
// then gets its own CR; so that CR's place is held until a block that
// keeps a byte shows its first one. Most blocks hold no 0xFF or 0xFE and
// are worked on where they are.
class BlockWriter {
 public:
  explicit BlockWriter(LineTags& lines) : lines_(lines) {}

  // One block: n bytes read, the rest blanks; n < 100 for the last.
  void Add(std::string_view block, size_t n) {
    const char* s = block.data();
    size_t m = block.size();
    if (std::memchr(s, '\xFF', m) != nullptr || std::memchr(s, '\xFE', m) != nullptr) {
      m = DeleteMarks(block, kept_);
      s = kept_;
    }
    if (m > 0) Settle(s[0] == '\n');
    const bool ends_in_cr = m > 0 && s[m - 1] == '\r';
    const size_t start = out_.size();
    const Joined joined = JoinLineEnds(s, ends_in_cr ? m - 1 : m, &out_);
    // After a CR that is out and open, this one would be joined to it
    // whatever follows.
    if (ends_in_cr && !joined.cr_open) held_ = out_.size();
    if (joined.lines == 0) {
      out_.append(kSplit);
      lines_.AddBrokenLine();
    } else {
      lines_.AddWholeLines(joined.lines);
    }
    if (n < kBlock) {
      Settle(false);  // the last block: nothing follows
      out_.resize(start + TrimmedLength(out_.data() + start, out_.size() - start));
    }
  }

  // A whole block that the survey found plain, ending `lines` lines: with
  // no CR held from the block before, its bytes (and the split marker when
  // it ends no line) are what Add() makes of it.
  void AddPlain(std::string_view block, int lines) {
    if (held_ != kNone) {
      Add(block, kBlock);
      return;
    }
    out_.append(block);
    if (lines == 0) {
      out_.append(kSplit);
      lines_.AddBrokenLine();
    } else {
      lines_.AddWholeLines(static_cast<size_t>(lines));
    }
  }

  // The CR held from the block before stays unless an LF comes next.
  void Settle(bool lf_next) {
    if (held_ == kNone) return;
    if (!lf_next) out_.insert(held_, 1, '\r');
    held_ = kNone;
  }

  // The bytes that no later block can change.
  std::string_view Settled() const {
    return std::string_view(out_).substr(0, held_ == kNone ? out_.size() : held_);
  }
  void DropSettled() {
    const size_t n = Settled().size();
    out_.erase(0, n);
    if (held_ != kNone) held_ -= n;
  }
  size_t Pending() const { return out_.size(); }

 private:
  LineTags& lines_;
  std::string out_;
  size_t held_ = kNone;  // where a held CR goes in out_
  char kept_[kBlock];
};

// Writes what the blocks have settled.
void WriteSettled(PlainFiles& files, int handle, BlockWriter& blocks) {
  const std::string_view settled = blocks.Settled();
  // A write of nothing would end the file.
  if (!settled.empty()) files.Write(handle, settled);
  blocks.DropSettled();
}

}  // namespace

std::string PreprocessBlock(std::string_view block, size_t n, bool lf_follows) {
  LineTags lines;
  BlockWriter blocks(lines);
  blocks.Add(block, n);
  blocks.Settle(lf_follows);
  return std::string(blocks.Settled());
}

void PreprocessData(Runtime& rt) {
  PlainFiles& files = rt.files();
  LineTags& lines = rt.line_tags();
  lines.StartLineFile();
  HandOverSeal seal(rt, lines.line_file_stamp(), kLineFileName);
  const int in = files.Open("data.txt");
  files.Erase("data2.txt");
  const int out = files.Create("data2.txt");
  std::string input(kBlock * kBlocksPerRead, ' ');
  BlockWriter blocks(lines);
  BlockSurvey survey;
  std::string last(kBlock, ' ');
  for (;;) {
    rt.Poll();
    const size_t got = files.Read(in, input, input.size());
    const size_t whole = got / kBlock;
    survey.Look(input.data(), whole);
    for (size_t b = 0; b < whole; ++b) {
      const std::string_view block = std::string_view(input).substr(b * kBlock, kBlock);
      const int plain_lines = survey.PlainLines(b);
      if (plain_lines == BlockSurvey::kNotPlain) {
        blocks.Add(block, kBlock);
      } else {
        blocks.AddPlain(block, plain_lines);
      }
      if (blocks.Pending() >= kWriteChunk) WriteSettled(files, out, blocks);
    }
    if (got < input.size()) {
      // The last block: the bytes that are left, filled up with blanks.
      // When none are left there is no last piece to write.
      const size_t n = got % kBlock;
      if (n > 0) {
        last.replace(0, n, input, whole * kBlock, n);
        blocks.Add(last, n);
      }
      break;
    }
  }
  blocks.Settle(false);  // nothing follows
  WriteSettled(files, out, blocks);
  files.Close(in);
  files.Close(out);
  // The breaks noted are those of the file only when every line reached
  // it: no failure was given up (one answered "Retry" repeated its read or
  // open, and left nothing behind).
  seal.Finish(out >= 0);
}

}  // namespace vellorin
