// The cited references that the journal selection keeps, held in memory
// by name group until they are written out in name order. A reference is
// held without the blanks that fill its fields and without its journal
// name, which every record of its group shares, also where the reference
// text repeats it; a field that repeats the start of an earlier one (the
// cited author, which begins the reference text) is held as a pointer to
// it. So a run's references take about a twelfth of their table's bytes.
//
//   stored record: for each field but the name, in field order, the field
//   without its trailing blanks, `length` bytes, as
//     varint 4 * length         then its `length` bytes
//     varint 4 * length + 1     then varint k: the first `length` bytes of
//                               field k, an earlier one
//     varint 4 * length + 2     then varint a, then its bytes but the name
//                               of the group (without its trailing blanks)
//                               that stands at a
//
// A memo field is held as its text, as varint 4 * length then its bytes:
// the reference into its table's memo file means nothing to another table.
//
// Each group's records lie one after the other in a chain of blocks,
// small for a small group and growing, so the memory held is little more
// than the records' bytes.
#ifndef VELLORIN_MAPS_REFERENCE_STORE_H_
#define VELLORIN_MAPS_REFERENCE_STORE_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tables/dbf_format.h"
#include "tables/table_env.h"
#include "tables/text_bytes.h"

namespace vellorin {

class ReferenceStore {
 public:
  // The fields of the table (any widths), `name_field` the one the group
  // shares.
  ReferenceStore(const std::vector<FieldDef>& fields, int name_field);
  ReferenceStore(const ReferenceStore&) = delete;
  ReferenceStore& operator=(const ReferenceStore&) = delete;

  // A record's length in its table, deletion flag included.
  size_t record_length() const { return record_length_; }
  // Whether the table has memo fields, whose texts Add needs.
  bool has_memo() const { return memo_fields_ > 0; }
  // Sets aside room for `groups` groups.
  void Reserve(size_t groups) { chains_.reserve(groups); }
  // A new, empty group; groups are numbered 0, 1, ...
  uint32_t AddGroup();
  // Holds a whole record (deletion flag first, which is not held) in the
  // group, whose name (the name field's width in bytes) Expand will be
  // given; `texts` are the texts of its memo fields, in field order (none
  // given: empty texts).
  void Add(uint32_t group, const char* record, const char* name,
           const std::vector<std::string>* texts = nullptr);
  // Writes each record of the group, in the order added, whole: `flag`,
  // then the fields, the name field holding `name` (its width in bytes),
  // memo fields blank. `slot()` gives the place of each record, the
  // table's record length; `texts(record, memo_texts)` is then called with
  // it and the texts of its memo fields, in field order.
  template <typename Slot, typename Texts>
  void Expand(uint32_t group, const char* name, char flag, Slot&& slot, Texts&& texts) const;
  template <typename Slot>
  void Expand(uint32_t group, const char* name, char flag, Slot&& slot) const {
    Expand(group, name, flag, slot, [](const char*, std::span<const std::string_view>) {});
  }
  // Lets go of every record and group.
  void Clear();

 private:
  struct Field {
    FieldSpan span;  // in the record
    bool memo;
  };
  struct Block {
    Block* next;
    uint32_t capacity;
    uint32_t records;  // a record of the name alone takes no bytes
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
  };
  // The last block's counts live here while it fills, so that adding a
  // record touches the chain and the block's end, not its header.
  struct Chain {
    Block* first = nullptr;
    Block* last = nullptr;
    uint32_t used = 0, capacity = 0, records = 0;  // of the last block
  };

  Block* NewBlock(uint32_t capacity);
  const char* Decode(const char* p, const char* name, uint32_t name_length, char flag, char* out,
                     std::vector<std::string_view>* texts) const;

  std::vector<Field> fields_;  // every field but the name
  Field name_{};
  size_t memo_fields_ = 0;
  size_t worst_ = 0;  // the longest stored form of a record without texts
  uint32_t record_length_ = 1;
  std::vector<Chain> chains_;
  std::vector<std::unique_ptr<char[]>> slabs_;
  size_t slab_used_ = 0, slab_size_ = 0;
  std::vector<char> scratch_;      // one record's stored form
  std::vector<uint32_t> trimmed_;  // its fields' lengths, while it is made
};

template <typename Slot, typename Texts>
void ReferenceStore::Expand(uint32_t group, const char* name, char flag, Slot&& slot,
                            Texts&& texts) const {
  const Chain& chain = chains_[group];
  const auto name_length = static_cast<uint32_t>(TrimmedLength(name, name_.span.width));
  std::vector<std::string_view> memo_texts;
  std::vector<std::string_view>* gather = memo_fields_ > 0 ? &memo_texts : nullptr;
  for (const Block* b = chain.first; b != nullptr; b = b->next) {
    const char* p = b->bytes();
    const uint32_t records = b == chain.last ? chain.records : b->records;
    for (uint32_t r = 0; r < records; ++r) {
      char* out = slot();
      memo_texts.clear();
      p = Decode(p, name, name_length, flag, out, gather);
      if (gather != nullptr) texts(static_cast<const char*>(out), std::span(memo_texts));
    }
  }
}

}  // namespace vellorin

#endif  // VELLORIN_MAPS_REFERENCE_STORE_H_
