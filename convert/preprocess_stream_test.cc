// The pre-processing works blocks off large reads; here its output is held
// against the plain block-by-block rules on random bytes rich in the bytes
// those rules act on, at sizes around the block and the read boundaries.
#include <gtest/gtest.h>

#include <random>
#include <string>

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

}  // namespace
}  // namespace vellorin
