// Pre-processing of the export. The block size of 100 bytes is part of the
// format of data2.txt: it fixes where long lines break, and the passes
// rejoin the pieces at the split markers.
#include "convert/preprocess.h"

#include <cstring>

namespace vellorin {
namespace {

constexpr size_t kBlock = 100;

}  // namespace

std::string PreprocessBlock(std::string_view block, size_t n) {
  // 0xFF and 0xFE are deleted wherever they stand.
  std::string buf;
  buf.reserve(2 * kBlock + 8);
  for (char c : block) {
    if (c != '\xFF' && c != '\xFE') buf.push_back(c);
  }
  // A block that still ends in a CR loses it; the LF of that line end
  // then gets its own CR in the next block.
  if (buf.size() == kBlock && buf.back() == '\r') buf.pop_back();
  // LF becomes CR LF, then each CR CR (left to right, no overlap) one CR,
  // so LF and CR LF both come out as CR LF.
  std::string out;
  out.reserve(2 * buf.size() + 8);
  for (char c : buf) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  std::string joined;
  joined.reserve(out.size() + 8);
  for (size_t i = 0; i < out.size(); ++i) {
    joined.push_back(out[i]);
    if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\r') ++i;
  }
  if (joined.find('\n') == std::string::npos) joined += "|||\r\n   ";
  if (n < kBlock) {
    const size_t end = joined.find_last_not_of(' ');
    joined.resize(end == std::string::npos ? 0 : end + 1);
  }
  return joined;
}

void PreprocessData(Runtime& rt) {
  PlainFiles& files = rt.files();
  const int in = files.Open("data.txt");
  files.Erase("data2.txt");
  const int out = files.Create("data2.txt");
  std::string buffer;
  for (uint64_t blocks = 0;; ++blocks) {
    if ((blocks & 0x3FF) == 0) rt.Poll();
    buffer.assign(kBlock, ' ');
    const size_t n = files.Read(in, buffer, kBlock);
    files.Write(out, PreprocessBlock(buffer, n));
    if (n < kBlock) break;
  }
  files.Close(in);
  files.Close(out);
}

}  // namespace vellorin
