// CSAU, the author-address links. A name of the group is sought as it is
// spelt among the full names; only when nothing begins with it does the
// short-name fallback run, and that looks at a single au record, because
// the walk moves in af's area, where the failed seek left af at its end.
#include "convert/author_links.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>

#include "convert/reference_parse.h"

namespace vellorin {
namespace {

// The document's hash in the high half and the name's in the low: the
// pairs of one document lie together in the sorted hashes, and the walk,
// which looks up a document's names one after another, finds them where
// the look-up before left the cache.
uint64_t PairHash(std::string_view name, std::string_view key) {
  const uint64_t document = std::hash<std::string_view>{}(key);
  const uint64_t person = std::hash<std::string_view>{}(name);
  return (document & 0xFFFFFFFF00000000u) | (person >> 32);
}

// One of the author tables with its fields resolved.
struct Authors {
  explicit Authors(Table* t)
      : table(t),
        key(t->NeedField("NR")),
        name(t->NeedField("AU")),
        ordinal(t->NeedField("AUNR")) {}
  Table* table;
  int key, name, ordinal;
};

// The form sought among the short names: upper case without trailing
// blanks, cut after the surname, its ", " and two more characters, or to
// three characters when there is no ", ".
std::string ShortForm(std::string_view name) {
  const std::string upper = Trim(Upper(name));
  return Substr(upper, 1, At(", ", upper) + 3);
}

class Linker {
 public:
  Linker(Runtime& rt, FullNamesByDocument& names, Table& csau, Authors full, Authors short_names,
         const std::string& vnr, int n)
      : rt_(rt),
        names_(names),
        csau_(csau),
        full_(full),
        short_(short_names),
        key_(TrimEnd(vnr)),
        vnr_(vnr),
        n_(n),
        csau_key_(csau.NeedField("NR")),
        csau_author_(csau.NeedField("AFNR")),
        csau_address_(csau.NeedField("CSNR")) {}

  void LinkName(std::string vau) {
    WorkAreas& areas = rt_.areas();
    areas.Select(kFullNameArea);
    rt_.At();
    full_.table->Seek(vau);
    if (full_.table->Found()) {
      LinkFullName(TrimEnd(vau));
      return;
    }
    areas.Select(kShortNameArea);
    vau = ShortForm(vau);
    rt_.At();
    Table& au = *short_.table;
    au.Seek(vau);
    // The one record the seek lands on: the step to the next is taken in
    // af's area, where af stands at its end.
    if (!au.Eof() && TrimEnd(au.Raw(short_.name)) == TrimEnd(vau) &&
        TrimEnd(au.Raw(short_.key)) == key_) {
      Link(au.Num(short_.ordinal));
    }
    areas.Select(kFullNameArea);
  }

 private:
  // The seek stands on the first record of the name, or on a longer name,
  // which links nothing. Each record of the name in this document gives a
  // link, in record order, as a walk over all the name's records would.
  void LinkFullName(std::string_view wanted) {
    Table& af = *full_.table;
    if (af.Eof() || TrimEnd(af.Raw(full_.name)) != wanted) return;
    for (const uint32_t recno : names_.Candidates(rt_, af, wanted, key_)) {
      af.GoTo(recno);
      if (TrimEnd(af.Raw(full_.name)) == wanted && TrimEnd(af.Raw(full_.key)) == key_) {
        Link(af.Num(full_.ordinal));
      }
    }
    rt_.areas().Select(kFullNameArea);
  }

  void Link(const Number& ordinal) {
    rt_.areas().Select(kLinkArea);
    rt_.At();
    csau_.Append();
    csau_.Put(csau_address_, Number::Whole(n_));
    csau_.Put(csau_author_, ordinal);
    csau_.Put(csau_key_, std::string_view(vnr_));
  }

  Runtime& rt_;
  FullNamesByDocument& names_;
  Table& csau_;
  Authors full_, short_;
  std::string_view key_;  // the document key without trailing blanks
  const std::string& vnr_;
  int n_;
  int csau_key_, csau_author_, csau_address_;
};

}  // namespace

std::span<const uint32_t> FullNamesByDocument::Candidates(Runtime& rt, Table& af,
                                                          std::string_view name,
                                                          std::string_view key) {
  if (table_ != &af || records_ != af.RecCount()) Gather(rt, af);
  const uint64_t hash = PairHash(name, key);
  const size_t top = shift_ == 64 ? 0 : static_cast<size_t>(hash >> shift_);
  const auto [from, to] =
      std::equal_range(hashes_.begin() + starts_[top], hashes_.begin() + starts_[top + 1], hash);
  return std::span<const uint32_t>(recnos_).subspan(
      static_cast<size_t>(from - hashes_.begin()), static_cast<size_t>(to - from));
}

void FullNamesByDocument::Gather(Runtime& rt, Table& af) {
  table_ = nullptr;
  const Authors f(&af);
  const auto count = static_cast<uint32_t>(af.RecCount());
  std::vector<uint64_t> hashes(count);
  // The records are read where they lie, none made the current one.
  const FieldSpan name = af.Span(f.name);
  const FieldSpan key = af.Span(f.key);
  const size_t length = af.RecordLength();
  af.ScanRecords(1, count, [&](int64_t first, const char* records, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      rt.Poll();
      const char* record = records + i * length;
      hashes[static_cast<size_t>(first - 1) + i] =
          PairHash(TrimEnd(name.In(record)), TrimEnd(key.In(record)));
    }
  });
  std::vector<uint32_t> order(count);
  std::iota(order.begin(), order.end(), 1u);
  // Stable: within one hash the records stay in record order.
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return hashes[a - 1] < hashes[b - 1]; });
  hashes_.resize(count);
  for (uint32_t i = 0; i < count; ++i) hashes_[i] = hashes[order[i] - 1];
  recnos_ = std::move(order);
  int bits = 0;
  while (bits < 24 && (size_t{1} << bits) < count) ++bits;
  shift_ = 64 - bits;
  starts_.assign((size_t{1} << bits) + 1, count);
  for (uint32_t i = count; i-- > 0;) {
    starts_[shift_ == 64 ? 0 : static_cast<size_t>(hashes_[i] >> shift_)] = i;
  }
  // A top value that no hash has begins where the next one does.
  for (size_t b = starts_.size() - 1; b-- > 0;) starts_[b] = std::min(starts_[b], starts_[b + 1]);
  table_ = &af;
  records_ = af.RecCount();
}

void LinkAuthors(Runtime& rt, FullNamesByDocument& names, std::string& vcsau,
                 const std::string& vnr, int n) {
  Runtime::Procedure proc(rt, "CSAU");
  WorkAreas& areas = rt.areas();
  areas.Select(kLinkArea);
  rt.At();
  // csau stays open from one group to the next: opening it anew for every
  // group would only read and rewrite its header each time.
  Table* csau = areas.At(kLinkArea);
  if (csau == nullptr || csau->Alias() != "CSAU") {
    areas.Use("csau");
    csau = areas.Need("DBAPPEND");  // its first use is the append of a link
  }
  Table* full = areas.At(kFullNameArea);
  Table* short_names = areas.At(kShortNameArea);
  // The address pass has asked for af and au before its walk.
  if (csau != nullptr && full != nullptr && short_names != nullptr) {
    Linker linker(rt, names, *csau, Authors(full), Authors(short_names), vnr, n);
    vcsau = Substr(vcsau, 2) + ";";
    // The names one by one, each before its ";"; the group is walked, not
    // cut down name by name, so a group of thousands of names costs its
    // length once.
    const std::string_view group(vcsau);
    size_t from = 0;
    for (size_t semi = group.find(';'); semi != std::string_view::npos;
         semi = group.find(';', from)) {
      linker.LinkName(LTrim(group.substr(from, semi - from)));
      from = semi + 1;
    }
  }
  vcsau.clear();
  areas.Select(kAddressArea);
}

}  // namespace vellorin
