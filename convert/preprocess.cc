// Pre-processing of the export. The block size of 100 bytes is part of the
// format of data2.txt: it fixes where long lines break, and the passes
// rejoin the pieces at the split markers. The blocks are worked off from
// large reads and their output gathered into large writes; what each block
// gives depends only on its own bytes and on whether it is the last.
#include "convert/preprocess.h"

#include <cstring>

namespace vellorin {
namespace {

constexpr size_t kBlock = 100;
constexpr size_t kBlocksPerRead = 2621;  // reads of about 256 KB
constexpr size_t kWriteChunk = 256 * 1024;
constexpr std::string_view kSplit = "|||\r\n   ";

// The block with 0xFF and 0xFE deleted, and a last CR dropped when nothing
// was deleted; returns its length in `kept`.
size_t DeleteMarks(std::string_view block, char* kept) {
  size_t m = 0;
  for (char c : block) {
    if (c != '\xFF' && c != '\xFE') kept[m++] = c;
  }
  // A block that still ends in a CR loses it; the LF of that line end then
  // gets its own CR in the next block.
  if (m == kBlock && kept[m - 1] == '\r') --m;
  return m;
}

// The position of the first c in s[from, to), or `to`.
size_t Find(const char* s, size_t from, size_t to, char c) {
  const void* at = std::memchr(s + from, c, to - from);
  return at == nullptr ? to : static_cast<size_t>(static_cast<const char*>(at) - s);
}

// LF becomes CR LF, then each CR CR (left to right, no overlap) one CR, so
// LF and CR LF both come out as CR LF. Done in one scan: `drop_cr` says
// that the last byte out was a CR that a following CR joins. Text between
// line-end bytes is copied as a whole; in an export that is nearly all.
void JoinLineEnds(const char* s, size_t m, std::string* out) {
  bool drop_cr = false;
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
      ++i;
    }
  }
}

// What one block (n bytes read, the rest blanks) adds to data2.txt. Most
// blocks hold no 0xFF or 0xFE and are worked on where they are.
void AppendBlock(std::string_view block, size_t n, std::string* out) {
  const size_t start = out->size();
  const bool plain = block.size() == kBlock &&
                     std::memchr(block.data(), '\xFF', kBlock) == nullptr &&
                     std::memchr(block.data(), '\xFE', kBlock) == nullptr;
  const bool has_lf = std::memchr(block.data(), '\n', block.size()) != nullptr;
  if (plain) {
    JoinLineEnds(block.data(), block.back() == '\r' ? kBlock - 1 : kBlock, out);
  } else {
    std::string kept(block.size(), ' ');
    JoinLineEnds(kept.data(), DeleteMarks(block, kept.data()), out);
  }
  if (!has_lf) out->append(kSplit);
  if (n < kBlock) {
    size_t end = out->size();
    while (end > start && (*out)[end - 1] == ' ') --end;
    out->resize(end);
  }
}

}  // namespace

std::string PreprocessBlock(std::string_view block, size_t n) {
  std::string out;
  AppendBlock(block, n, &out);
  return out;
}

void PreprocessData(Runtime& rt) {
  PlainFiles& files = rt.files();
  const int in = files.Open("data.txt");
  files.Erase("data2.txt");
  const int out = files.Create("data2.txt");
  std::string input(kBlock * kBlocksPerRead, ' ');
  std::string output;
  output.reserve(kWriteChunk + 4 * kBlock);
  std::string last(kBlock, ' ');
  for (;;) {
    rt.Poll();
    const size_t got = files.Read(in, input, input.size());
    const size_t whole = got / kBlock;
    for (size_t b = 0; b < whole; ++b) {
      AppendBlock(std::string_view(input).substr(b * kBlock, kBlock), kBlock, &output);
      if (output.size() >= kWriteChunk) {
        files.Write(out, output);
        output.clear();
      }
    }
    if (got < input.size()) {
      // The last block: the bytes that are left, filled up with blanks.
      // When none are left there is no last piece to write.
      const size_t n = got % kBlock;
      if (n > 0) {
        last.replace(0, n, input, whole * kBlock, n);
        AppendBlock(last, n, &output);
      }
      break;
    }
  }
  if (!output.empty()) files.Write(out, output);
  files.Close(in);
  files.Close(out);
}

}  // namespace vellorin
