// The pre-processing works blocks off large reads; here its output is held
// against the plain block-by-block rules on random bytes rich in the bytes
// those rules act on, at sizes around the block and the read boundaries,
// and on bytes shaped like an export, whose blocks mostly pass unchanged.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/preprocess.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

// One block by the rules, step after step; `lf_follows` says whether the
// next byte the export keeps after the block is an LF.
std::string RuleBlock(std::string block, size_t n, bool lf_follows) {
  std::string buf;
  for (char c : block) {
    if (c != '\xFF') buf.push_back(c);
  }
  block.swap(buf);
  buf.clear();
  for (char c : block) {
    if (c != '\xFE') buf.push_back(c);
  }
  if (lf_follows && !buf.empty() && buf.back() == '\r') buf.pop_back();
  std::string crlf;
  for (char c : buf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  std::string joined;
  for (size_t i = 0; i < crlf.size(); ++i) {
    joined += crlf[i];
    if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\r') ++i;
  }
  if (joined.find('\n') == std::string::npos) joined += "|||\r\n   ";
  if (n < 100) joined.resize(joined.find_last_not_of(' ') + 1);  // npos + 1 == 0
  return joined;
}

// Whether the first byte from `at` on that is neither 0xFF nor 0xFE is an
// LF.
bool LfAt(const std::string& in, size_t at) {
  while (at < in.size() && (in[at] == '\xFF' || in[at] == '\xFE')) ++at;
  return at < in.size() && in[at] == '\n';
}

// The whole file, read 100 bytes at a time; nothing for an empty read.
std::string RuleFile(const std::string& in) {
  std::string out;
  for (size_t at = 0; at < in.size(); at += 100) {
    const size_t n = std::min<size_t>(100, in.size() - at);
    std::string block = in.substr(at, n) + std::string(100 - n, ' ');
    out += RuleBlock(block, n, n == 100 && LfAt(in, at + 100));
  }
  return out;
}

std::string RandomBytes(std::mt19937& rng, size_t size) {
  static const char kAlphabet[] = {'\r', '\n', '\xFF', '\xFE', ' ', 'x', 'T', '\0', '\x1A'};
  std::uniform_int_distribution<int> pick(0, 20);
  std::string s(size, 'x');
  for (char& c : s) {
    const int k = pick(rng);
    c = k < 9 ? kAlphabet[k] : (k < 14 ? 'x' : ' ');
  }
  return s;
}

// An export's shape: lines of up to 250 bytes ended by CR LF, so most
// blocks pass through unchanged, with now and then a lone CR or LF inside
// a line, a CR CR LF, and from `marks_from` on the odd 0xFF or 0xFE.
std::string ExportLikeBytes(std::mt19937& rng, size_t size, size_t marks_from) {
  std::uniform_int_distribution<int> length(0, 250), odd(0, 60);
  std::string s;
  while (s.size() < size) {
    for (int k = length(rng); k > 0; --k) s += k % 7 == 0 ? ' ' : 'x';
    switch (odd(rng)) {
      case 0: s += "\rx"; break;
      case 1: s += "\nx"; break;
      case 2: s += "\r\r"; break;
      case 3: s += s.size() >= marks_from ? '\xFF' : 'x'; break;
      case 4: s += s.size() >= marks_from ? '\xFE' : 'x'; break;
      default: break;
    }
    s += "\r\n";
  }
  s.resize(size);
  return s;
}

TEST(PreprocessStreamTest, BlocksFollowTheRules) {
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const std::string block = RandomBytes(rng, 100);
    const size_t n = static_cast<size_t>(i % 101);
    const bool lf_follows = n == 100 && i % 3 == 0;
    ASSERT_EQ(PreprocessBlock(block, n, lf_follows), RuleBlock(block, n, lf_follows)) << i;
  }
}

TEST(PreprocessStreamTest, FilesFollowTheRulesAcrossReads) {
  std::mt19937 rng(11);
  for (size_t size : {size_t{0}, size_t{1}, size_t{99}, size_t{100}, size_t{101}, size_t{4321},
                      size_t{262099}, size_t{262100}, size_t{262101}, size_t{524200},
                      size_t{600000}}) {
    RuntimeFixture f;
    const std::string in = RandomBytes(rng, size);
    f.dir.Write("data.txt", in);
    PreprocessData(*f.rt);
    ASSERT_EQ(f.dir.Read("data2.txt"), RuleFile(in)) << size;
  }
}

TEST(PreprocessStreamTest, ExportsFollowTheRulesAcrossReads) {
  std::mt19937 rng(13);
  const std::string x48(48, 'x'), x50(50, 'x'), x99(99, 'x');
  const std::vector<std::string> inputs = {
      ExportLikeBytes(rng, 262100, 131050), ExportLikeBytes(rng, 600000, 300000),
      ExportLikeBytes(rng, 1000003, 500000),
      // A lone CR ends a block, the next block passes unchanged, and the
      // one after begins with a lone LF: the CR stays, as the block after
      // it decides.
      x99 + "\r" + x48 + "\r\n" + x50 + "\n" + x99 + "\r\n",
      // A block with a lone CR and a lone LF beside a CR LF: as many of
      // each, but not all in pairs.
      std::string(30, 'x') + "\r" + std::string(30, 'x') + "\n" + std::string(36, 'x') + "\r\n" +
          x48 + "\r\n" + x50};
  for (const std::string& in : inputs) {
    RuntimeFixture f;
    f.dir.Write("data.txt", in);
    PreprocessData(*f.rt);
    ASSERT_EQ(f.dir.Read("data2.txt"), RuleFile(in)) << in.size();
  }
}

}  // namespace
}  // namespace vellorin
