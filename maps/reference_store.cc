// Holding references in their stored form and writing them out whole.
#include "maps/reference_store.h"

#include <algorithm>
#include <cstring>

namespace vellorin {
namespace {

// A group's first block holds its first record alone: most names that
// occur once are dropped, and real lists hold many of them. The second
// block holds a few records, each next one twice as many, up to
// kLargestBlock.
constexpr uint32_t kSecondBlock = 240;
constexpr uint32_t kLargestBlock = 8 << 10;
constexpr size_t kSlab = 4 << 20;

char* PutVarint(char* p, uint32_t v) {
  while (v >= 0x80) {
    *p++ = static_cast<char>(v | 0x80);
    v >>= 7;
  }
  *p++ = static_cast<char>(v);
  return p;
}

const char* GetVarint(const char* p, uint32_t* v) {
  uint32_t value = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*p++);
    value |= static_cast<uint32_t>(byte & 0x7F) << shift;
    if (byte < 0x80) break;
  }
  *v = value;
  return p;
}

constexpr uint32_t kMaxVarint = 5;

// The forms of a stored field, in the low two bits of its head.
constexpr uint32_t kBytes = 0;
constexpr uint32_t kEarlierStart = 1;
constexpr uint32_t kHoldsName = 2;

}  // namespace

ReferenceStore::ReferenceStore(const std::vector<FieldDef>& fields, int name_field) {
  record_length_ = 1;  // the deletion flag
  for (int f = 0; f < static_cast<int>(fields.size()); ++f) {
    const FieldSpan span = SpanOf(fields, f);
    record_length_ = static_cast<uint32_t>(span.offset + span.width);
    if (f == name_field) {
      name_ = {span, false};
    } else {
      const bool memo = fields[static_cast<size_t>(f)].type == 'M';
      fields_.push_back({span, memo});
      memo_fields_ += memo ? 1 : 0;
      worst_ += memo ? kMaxVarint : 2 * kMaxVarint + span.width;
    }
  }
  scratch_.resize(worst_);
  trimmed_.resize(fields_.size());
}

uint32_t ReferenceStore::AddGroup() {
  chains_.emplace_back();
  return static_cast<uint32_t>(chains_.size() - 1);
}

ReferenceStore::Block* ReferenceStore::NewBlock(uint32_t capacity) {
  capacity = (capacity + 7) & ~7u;  // blocks stay aligned
  const size_t need = sizeof(Block) + capacity;
  if (slabs_.empty() || slab_used_ + need > slab_size_) {
    slab_size_ = std::max(kSlab, need);
    // Not value-initialised: memory is touched only as records fill it.
    slabs_.push_back(std::unique_ptr<char[]>(new char[slab_size_]));
    slab_used_ = 0;
  }
  auto* block = reinterpret_cast<Block*>(slabs_.back().get() + slab_used_);
  slab_used_ += need;
  block->next = nullptr;
  block->capacity = capacity;
  block->records = 0;
  return block;
}

// Where the third element of a value separated by ", " begins, where a
// cited reference holds its source, or n when it has no third element.
uint32_t ThirdElement(const char* value, uint32_t n) {
  uint32_t at = 0;
  for (int separators = 0; separators < 2; ++separators) {
    const void* comma = std::memchr(value + at, ',', n - at);
    while (comma != nullptr) {
      const auto c = static_cast<uint32_t>(static_cast<const char*>(comma) - value);
      if (c + 1 < n && value[c + 1] == ' ') break;
      comma = std::memchr(value + c + 1, ',', n - c - 1);
    }
    if (comma == nullptr) return n;
    at = static_cast<uint32_t>(static_cast<const char*>(comma) - value) + 2;
  }
  return at;
}

void ReferenceStore::Add(uint32_t group, const char* record, const char* name,
                         const std::vector<std::string>* texts) {
  const auto name_length = static_cast<uint32_t>(TrimmedLength(name, name_.span.width));
  if (texts != nullptr) {
    size_t need = worst_;
    for (const std::string& text : *texts) need += text.size();
    if (scratch_.size() < need) scratch_.resize(need);
  }
  char* p = scratch_.data();
  size_t memo = 0;
  for (size_t f = 0; f < fields_.size(); ++f) {
    if (fields_[f].memo) {
      // Its text, where the table's memo field holds a reference.
      trimmed_[f] = 0;
      const std::string_view text =
          texts != nullptr && memo < texts->size() ? std::string_view((*texts)[memo]) : "";
      ++memo;
      p = PutVarint(p, static_cast<uint32_t>(4 * text.size() + kBytes));
      if (!text.empty()) std::memcpy(p, text.data(), text.size());
      p += text.size();
      continue;
    }
    const char* value = fields_[f].span.In(record).data();
    const auto n = static_cast<uint32_t>(TrimmedLength(value, fields_[f].span.width));
    trimmed_[f] = n;
    // A value that begins an earlier field is that field's start.
    size_t source = f;
    if (n > 0) {
      for (size_t k = 0; k < f; ++k) {
        const char* earlier = record + fields_[k].span.offset;
        if (trimmed_[k] >= n && earlier[0] == value[0] && std::memcmp(earlier, value, n) == 0) {
          source = k;
          break;
        }
      }
    }
    if (source != f) {
      p = PutVarint(p, 4 * n + kEarlierStart);
      p = PutVarint(p, static_cast<uint32_t>(source));
      continue;
    }
    // A cited reference names its source, the group's name, after its
    // author and year.
    const uint32_t at = name_length > 0 && n > name_length ? ThirdElement(value, n) : n;
    if (at + name_length <= n && std::memcmp(value + at, name, name_length) == 0) {
      p = PutVarint(p, 4 * n + kHoldsName);
      p = PutVarint(p, at);
      std::memcpy(p, value, at);
      p += at;
      std::memcpy(p, value + at + name_length, n - at - name_length);
      p += n - at - name_length;
      continue;
    }
    p = PutVarint(p, 4 * n + kBytes);
    std::memcpy(p, value, n);
    p += n;
  }
  const auto size = static_cast<uint32_t>(p - scratch_.data());
  Chain& chain = chains_[group];
  if (chain.last == nullptr || chain.capacity - chain.used < size) {
    const uint32_t grown = chain.last == nullptr
                               ? 0
                               : std::min(std::max(2 * chain.capacity, kSecondBlock), kLargestBlock);
    Block* block = NewBlock(std::max(grown, size));
    if (chain.last == nullptr) {
      chain.first = block;
    } else {
      chain.last->records = chain.records;
      chain.last->next = block;
    }
    chain.last = block;
    chain.used = chain.records = 0;
    chain.capacity = block->capacity;
  }
  // A layout of the name alone packs to nothing, and has no scratch.
  if (size > 0) std::memcpy(chain.last->bytes() + chain.used, scratch_.data(), size);
  chain.used += size;
  ++chain.records;
}

const char* ReferenceStore::Decode(const char* p, const char* name, uint32_t name_length,
                                   char flag, char* out,
                                   std::vector<std::string_view>* texts) const {
  out[0] = flag;
  std::memset(out + 1, ' ', record_length_ - 1);
  if (name_.span.width > 0) std::memcpy(name_.span.In(out), name, name_.span.width);
  for (const Field& field : fields_) {
    uint32_t head = 0;
    p = GetVarint(p, &head);
    const uint32_t n = head >> 2;
    if (field.memo) {
      if (texts != nullptr) texts->emplace_back(p, n);
      p += n;
      continue;
    }
    char* value = field.span.In(out);
    switch (head & 3) {
      case kEarlierStart: {
        uint32_t source = 0;
        p = GetVarint(p, &source);
        std::memcpy(value, fields_[source].span.In(out), n);
        break;
      }
      case kHoldsName: {
        uint32_t at = 0;
        p = GetVarint(p, &at);
        std::memcpy(value, p, at);
        std::memcpy(value + at, name, name_length);
        std::memcpy(value + at + name_length, p + at, n - at - name_length);
        p += n - name_length;
        break;
      }
      default:
        std::memcpy(value, p, n);
        p += n;
    }
  }
  return p;
}

void ReferenceStore::Clear() {
  chains_.clear();
  chains_.shrink_to_fit();
  slabs_.clear();
  slabs_.shrink_to_fit();
  slab_used_ = slab_size_ = 0;
}

}  // namespace vellorin
