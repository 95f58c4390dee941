// Sorting, searching and updating the chunked entries of an index.
#include "tables/key_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace vellorin {
namespace {

// The first 8 of `width` key bytes (zeros after fewer) as a big-endian
// number, so most comparisons of a sort or a search are one integer
// compare.
uint64_t Prefix(const char* key, uint32_t width) {
  if (width >= 8) {
    uint64_t v = 0;
    std::memcpy(&v, key, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
  }
  unsigned char b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(b, key, std::min<uint32_t>(width, 8));
  uint64_t v = 0;
  for (unsigned char c : b) v = v << 8 | c;
  return v;
}

struct SortItem {
  uint64_t prefix;
  uint32_t recno;
};

// A stable radix sort on the prefix, one pass per byte that differs
// between the items, keeps equal prefixes in record order without a
// comparison.
void SortByPrefix(std::vector<SortItem>& items) {
  std::vector<SortItem> sorted(items.size());
  for (int shift = 0; shift < 64; shift += 8) {
    size_t place[256] = {};
    for (const SortItem& item : items) ++place[(item.prefix >> shift) & 0xFF];
    if (items.empty() || place[(items[0].prefix >> shift) & 0xFF] == items.size()) continue;
    size_t at = 0;
    for (size_t& p : place) at += std::exchange(p, at);
    for (const SortItem& item : items) sorted[place[(item.prefix >> shift) & 0xFF]++] = item;
    items.swap(sorted);
  }
}

// Sorts items[from, to), whose keys agree on their bytes before `at`, by
// their bytes from `at` on, then by record number: each item's prefix
// holds its key's 8 bytes at `at`. A run of items that agree on those
// bytes too is sorted on by the 8 bytes from the first where its keys
// differ, so every comparison is of two integers, however long the keys
// and the parts they share.
void SortFrom(std::vector<SortItem>& items, size_t from, size_t to, const char* base,
              uint32_t width, uint32_t at, bool sorted) {
  if (!sorted) {
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(from),
              items.begin() + static_cast<std::ptrdiff_t>(to),
              [](const SortItem& a, const SortItem& b) {
                return a.prefix != b.prefix ? a.prefix < b.prefix : a.recno < b.recno;
              });
  }
  if (at + 8 >= width) return;
  auto key = [&](size_t k) { return base + size_t{items[k].recno - 1} * width; };
  for (size_t i = from; i < to;) {
    size_t j = i + 1;
    while (j < to && items[j].prefix == items[i].prefix) ++j;
    // The run's keys agree up to the first byte where any of them differs
    // from its first key; keys alike to their end stay in record order.
    uint32_t next = width;
    for (size_t k = i + 1; k < j && next > at + 8; ++k) {
      const char* a = key(i);
      const char* b = key(k);
      next = static_cast<uint32_t>(std::mismatch(a + at + 8, a + next, b + at + 8).first - a);
    }
    if (next < width) {
      for (size_t k = i; k < j; ++k) items[k].prefix = Prefix(key(k) + next, width - next);
      SortFrom(items, i, j, base, width, next, false);
    }
    i = j;
  }
}

// Whether the keys are in order already (a table written in key order):
// then the entries need no sort.
bool InOrder(const std::vector<char>& keys, uint32_t count, uint32_t width) {
  for (uint32_t r = 1; r < count; ++r) {
    const char* key = keys.data() + size_t{r} * width;
    if (std::memcmp(key - width, key, width) > 0) return false;
  }
  return true;
}

}  // namespace

void KeyIndex::Build(std::vector<char> keys) {
  ++version_;
  chunks_.clear();
  const uint32_t count = width_ == 0 ? 0 : static_cast<uint32_t>(keys.size() / width_);
  size_ = count;
  if (InOrder(keys, count, width_)) {
    for (uint32_t i = 0; i < count; i += kChunk) {
      auto chunk = std::make_unique<Chunk>();
      const uint32_t n = std::min(kChunk, count - i);
      chunk->keys.assign(keys.begin() + static_cast<std::ptrdiff_t>(size_t{i} * width_),
                         keys.begin() + static_cast<std::ptrdiff_t>(size_t{i + n} * width_));
      chunk->recnos.resize(n);
      for (uint32_t s = 0; s < n; ++s) chunk->recnos[s] = i + s + 1;
      chunks_.push_back(std::move(chunk));
    }
    return;
  }
  std::vector<SortItem> items(count);
  for (uint32_t r = 0; r < count; ++r) {
    items[r] = {Prefix(keys.data() + size_t{r} * width_, width_), r + 1};
  }
  const char* base = keys.data();
  // Keys of at most 8 bytes are whole in their prefix: a radix sort, stable
  // from record order, is all they need.
  if (width_ <= 8) {
    SortByPrefix(items);
  } else {
    SortFrom(items, 0, items.size(), base, width_, 0, false);
  }
  for (uint32_t i = 0; i < count; i += kChunk) {
    auto chunk = std::make_unique<Chunk>();
    const uint32_t n = std::min(kChunk, count - i);
    chunk->keys.resize(size_t{n} * width_);
    chunk->recnos.resize(n);
    for (uint32_t s = 0; s < n; ++s) {
      const uint32_t r = items[i + s].recno;
      std::memcpy(&chunk->keys[size_t{s} * width_], base + size_t{r - 1} * width_, width_);
      chunk->recnos[s] = r;
    }
    chunks_.push_back(std::move(chunk));
  }
}

int KeyIndex::Compare(const Chunk& c, uint32_t slot, std::string_view key,
                      uint32_t recno) const {
  int cmp = width_ == 0 ? 0 : std::memcmp(KeyAt(c, slot), key.data(), width_);
  if (cmp != 0) return cmp;
  const uint32_t r = c.recnos[slot];
  return r < recno ? -1 : (r > recno ? 1 : 0);
}

KeyIndex::Pos KeyIndex::LowerBound(std::string_view key, uint32_t recno) const {
  // The first chunk whose last entry is not less than the target.
  size_t lo = 0, hi = chunks_.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    const Chunk& c = *chunks_[mid];
    if (Compare(c, c.size() - 1, key, recno) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == chunks_.size()) return {lo, 0};
  const Chunk& c = *chunks_[lo];
  uint32_t a = 0, b = c.size();
  while (a < b) {
    uint32_t mid = (a + b) / 2;
    if (Compare(c, mid, key, recno) < 0) {
      a = mid + 1;
    } else {
      b = mid;
    }
  }
  return {lo, a};
}

uint32_t KeyIndex::RecnoAt(Pos p) const {
  if (p.chunk >= chunks_.size()) return 0;
  return chunks_[p.chunk]->recnos[p.slot];
}

void KeyIndex::Insert(std::string_view key, uint32_t recno) {
  ++version_;
  // A table appended to in key order puts every entry after the last one:
  // one compare instead of a search.
  Pos p = !chunks_.empty() && Compare(*chunks_.back(), chunks_.back()->size() - 1, key, recno) < 0
              ? Pos{chunks_.size() - 1, chunks_.back()->size()}
              : LowerBound(key, recno);
  if (p.chunk == chunks_.size() && !chunks_.empty()) {
    p = {chunks_.size() - 1, chunks_.back()->size()};  // after the last entry
  }
  // Entries that come in key order (a table appended to in that order) fill
  // one chunk after another instead of leaving every chunk half full.
  if (chunks_.empty() || (p.chunk == chunks_.size() - 1 && p.slot == kChunk)) {
    chunks_.push_back(NewChunk());
    p = {chunks_.size() - 1, 0};
  }
  Chunk& c = *chunks_[p.chunk];
  c.keys.insert(c.keys.begin() + static_cast<std::ptrdiff_t>(size_t{p.slot} * width_),
                key.begin(), key.begin() + width_);
  c.recnos.insert(c.recnos.begin() + p.slot, recno);
  ++size_;
  if (c.size() > kChunk) Split(p.chunk);
}

std::unique_ptr<KeyIndex::Chunk> KeyIndex::NewChunk() const {
  auto chunk = std::make_unique<Chunk>();
  chunk->keys.reserve(size_t{kChunk + 1} * width_);
  chunk->recnos.reserve(kChunk + 1);
  return chunk;
}

void KeyIndex::Split(size_t chunk) {
  Chunk& c = *chunks_[chunk];
  const uint32_t keep = c.size() / 2;
  std::unique_ptr<Chunk> tail = NewChunk();
  tail->keys.assign(c.keys.begin() + static_cast<std::ptrdiff_t>(size_t{keep} * width_),
                    c.keys.end());
  tail->recnos.assign(c.recnos.begin() + keep, c.recnos.end());
  c.keys.resize(size_t{keep} * width_);
  c.recnos.resize(keep);
  chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, std::move(tail));
}

void KeyIndex::Remove(std::string_view key, uint32_t recno) {
  ++version_;
  Pos p = LowerBound(key, recno);
  if (p.chunk >= chunks_.size()) return;
  Chunk& c = *chunks_[p.chunk];
  if (Compare(c, p.slot, key, recno) != 0) return;
  auto at = c.keys.begin() + static_cast<std::ptrdiff_t>(size_t{p.slot} * width_);
  c.keys.erase(at, at + width_);
  c.recnos.erase(c.recnos.begin() + p.slot);
  --size_;
  if (c.size() == 0) chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(p.chunk));
}

uint32_t KeyIndex::First(Place* place) const {
  if (chunks_.empty()) return 0;
  Mark({0, 0}, place);
  return chunks_.front()->recnos.front();
}

uint32_t KeyIndex::Last() const { return chunks_.empty() ? 0 : chunks_.back()->recnos.back(); }

uint32_t KeyIndex::Next(std::string_view key, uint32_t recno, Place* place) const {
  Pos p;
  if (place != nullptr && place->version == version_ && place->chunk < chunks_.size() &&
      place->slot < chunks_[place->chunk]->size() &&
      chunks_[place->chunk]->recnos[place->slot] == recno) {
    // Record numbers are unique, so this is (key, recno) itself.
    p = {place->chunk, place->slot};
  } else {
    p = LowerBound(key, recno);
    if (p.chunk >= chunks_.size() || Compare(*chunks_[p.chunk], p.slot, key, recno) != 0) {
      Mark(p, place);
      return RecnoAt(p);
    }
  }
  if (++p.slot == chunks_[p.chunk]->size()) p = {p.chunk + 1, 0};
  Mark(p, place);
  return RecnoAt(p);
}

uint32_t KeyIndex::Previous(std::string_view key, uint32_t recno) const {
  Pos p = LowerBound(key, recno);
  if (p.slot > 0) return chunks_[p.chunk]->recnos[p.slot - 1];
  if (p.chunk == 0) return 0;
  return chunks_[p.chunk - 1]->recnos.back();
}

uint32_t KeyIndex::SeekPrefix(std::string_view prefix, Place* place) const {
  const size_t n = std::min<size_t>(prefix.size(), width_);
  // Most steps of the search are told apart by the first 8 bytes, compared
  // as numbers; only keys that share those with the prefix are compared on.
  // A shorter prefix is padded with zeros, which no key byte is less than.
  const uint64_t wanted = Prefix(prefix.data(), static_cast<uint32_t>(std::min<size_t>(n, 8)));
  auto less = [&](const Chunk& c, uint32_t slot) {
    const char* key = KeyAt(c, slot);
    const uint64_t have = Prefix(key, width_);
    if (have != wanted) return have < wanted;
    return n > 8 && std::memcmp(key + 8, prefix.data() + 8, n - 8) < 0;
  };
  size_t lo = 0, hi = chunks_.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (less(*chunks_[mid], chunks_[mid]->size() - 1)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == chunks_.size()) return 0;
  const Chunk& c = *chunks_[lo];
  uint32_t a = 0, b = c.size();
  while (a < b) {
    uint32_t mid = (a + b) / 2;
    if (less(c, mid)) {
      a = mid + 1;
    } else {
      b = mid;
    }
  }
  if (n > 0 && std::memcmp(KeyAt(c, a), prefix.data(), n) != 0) return 0;
  Mark({lo, a}, place);
  return c.recnos[a];
}

}  // namespace vellorin
