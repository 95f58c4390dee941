// The entries of one index file held in memory: (key, record number) in
// ascending order of the key's unsigned bytes, equal keys by record number.
// Entries live in chunks of up to kChunk sorted entries, so an insert or
// remove moves at most one chunk's bytes and memory stays proportional to
// the number of keys. Record numbers start at 1; 0 means "none".
#ifndef VELLORIN_TABLES_KEY_INDEX_H_
#define VELLORIN_TABLES_KEY_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin {

class KeyIndex {
 public:
  static constexpr uint32_t kChunk = 512;

  explicit KeyIndex(uint32_t key_width) : width_(key_width) {}

  uint32_t key_width() const { return width_; }
  size_t size() const { return size_; }

  // Replaces every entry: `keys` holds record r's key at (r - 1) * width,
  // for records 1 to keys.size() / width.
  void Build(std::vector<char> keys);
  // Keys given here are exactly key_width() bytes.
  void Insert(std::string_view key, uint32_t recno);
  void Remove(std::string_view key, uint32_t recno);

  // Where an entry stands, as a walk in key order keeps it: the next entry
  // is then found without a search, as long as no entry has changed since.
  struct Place {
    size_t chunk = 0;
    uint32_t slot = 0;
    uint64_t version = 0;  // 0: no place
  };

  uint32_t First(Place* place = nullptr) const;
  uint32_t Last() const;
  // The entry after / before (key, recno), which need not be present. With
  // a place that is (key, recno)'s own, Next takes one step; either way
  // the place becomes that of the entry returned.
  uint32_t Next(std::string_view key, uint32_t recno, Place* place = nullptr) const;
  uint32_t Previous(std::string_view key, uint32_t recno) const;
  // The first entry whose key begins with `prefix` (at most key_width()).
  uint32_t SeekPrefix(std::string_view prefix, Place* place = nullptr) const;

  // Calls `visit(key, recno)` for every entry in key order; `key` points
  // at key_width() bytes.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (const auto& c : chunks_) {
      for (uint32_t s = 0; s < c->size(); ++s) visit(KeyAt(*c, s), c->recnos[s]);
    }
  }

  // Calls `sink(bytes)` with the entries in order, each as the key followed
  // by the record number (4 bytes, little-endian), in pieces of about 1 MB.
  template <typename Sink>
  void Serialise(Sink&& sink) const;

 private:
  struct Chunk {
    std::vector<char> keys;  // count * width bytes
    std::vector<uint32_t> recnos;
    uint32_t size() const { return static_cast<uint32_t>(recnos.size()); }
  };
  struct Pos {
    size_t chunk;
    uint32_t slot;
  };

  const char* KeyAt(const Chunk& c, uint32_t slot) const {
    return c.keys.data() + size_t{slot} * width_;
  }
  int Compare(const Chunk& c, uint32_t slot, std::string_view key, uint32_t recno) const;
  // First position not less than (key, recno); {chunks_.size(), 0} at the end.
  Pos LowerBound(std::string_view key, uint32_t recno) const;
  uint32_t RecnoAt(Pos p) const;
  void Split(size_t chunk);
  std::unique_ptr<Chunk> NewChunk() const;

  // The place of `p`, for a caller.
  void Mark(Pos p, Place* place) const {
    if (place != nullptr) *place = {p.chunk, p.slot, version_};
  }

  uint32_t width_;
  size_t size_ = 0;
  uint64_t version_ = 1;  // grows with every change of the entries
  std::vector<std::unique_ptr<Chunk>> chunks_;
};

template <typename Sink>
void KeyIndex::Serialise(Sink&& sink) const {
  std::string buffer;
  const size_t entry = size_t{width_} + 4;
  const size_t limit = std::max<size_t>(entry, (1u << 20) / entry * entry);
  buffer.reserve(limit);
  for (const auto& c : chunks_) {
    for (uint32_t s = 0; s < c->size(); ++s) {
      buffer.append(KeyAt(*c, s), width_);
      const uint32_t r = c->recnos[s];
      const char le[4] = {static_cast<char>(r & 0xFF), static_cast<char>((r >> 8) & 0xFF),
                          static_cast<char>((r >> 16) & 0xFF),
                          static_cast<char>((r >> 24) & 0xFF)};
      buffer.append(le, 4);
      if (buffer.size() + entry > limit) {
        sink(std::string_view(buffer));
        buffer.clear();
      }
    }
  }
  if (!buffer.empty()) sink(std::string_view(buffer));
}

}  // namespace vellorin

#endif  // VELLORIN_TABLES_KEY_INDEX_H_
