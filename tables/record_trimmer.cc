// Trimming records into a byte string and filling them out again.
#include "tables/record_trimmer.h"

#include <cassert>
#include <cstring>

namespace vellorin {
namespace {

// The length of a field without its trailing blanks, eight bytes at a time
// over the long runs of blanks that fill wide fields.
size_t TrimmedLength(const char* p, size_t n) {
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  while (n >= 8) {
    uint64_t word;
    std::memcpy(&word, p + n - 8, 8);
    if (word != kBlanks) break;
    n -= 8;
  }
  while (n > 0 && p[n - 1] == ' ') --n;
  return n;
}

// The length mark of a field: one byte below kLong, else kLong and two.
constexpr size_t kLong = 0xFF;

}  // namespace

RecordTrimmer::RecordTrimmer(const std::vector<FieldDef>& fields) {
  for (const FieldDef& f : fields) {
    assert(f.width >= 0 && f.width <= 0xFFFF);
    widths_.push_back(static_cast<uint32_t>(f.width));
    length_ += static_cast<size_t>(f.width);
  }
}

void RecordTrimmer::Add(std::string_view fields, std::string& run) const {
  size_t at = 0;
  for (uint32_t width : widths_) {
    const size_t have = at < fields.size() ? std::min<size_t>(width, fields.size() - at) : 0;
    const size_t n = TrimmedLength(fields.data() + at, have);
    if (n < kLong) {
      run.push_back(static_cast<char>(n));
    } else {
      const char mark[3] = {static_cast<char>(kLong), static_cast<char>(n & 0xFF),
                            static_cast<char>(n >> 8)};
      run.append(mark, sizeof mark);
    }
    run.append(fields.data() + at, n);
    at += width;
  }
}

void RecordTrimmer::Expand(std::string_view run, size_t* at, char* out) const {
  std::memset(out, ' ', length_);
  const char* p = run.data() + *at;
  for (uint32_t width : widths_) {
    size_t n = static_cast<unsigned char>(*p++);
    if (n == kLong) {
      n = static_cast<size_t>(static_cast<unsigned char>(p[0])) |
          static_cast<size_t>(static_cast<unsigned char>(p[1])) << 8;
      p += 2;
    }
    std::memcpy(out, p, n);
    p += n;
    out += width;
  }
  *at = static_cast<size_t>(p - run.data());
}

}  // namespace vellorin
