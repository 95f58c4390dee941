// CSAU, the author-address links. A name of the group is sought as it is
// spelt among the full names; only when nothing begins with it does the
// short-name fallback run, and that looks at a single au record, because
// the walk moves in af's area, where the failed seek left af at its end.
#include "convert/author_links.h"

#include <string>
#include <string_view>

#include "convert/reference_parse.h"

namespace vellorin {
namespace {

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
  Linker(Runtime& rt, Table& csau, Authors full, Authors short_names, const std::string& vnr, int n)
      : rt_(rt),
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
    const Authors* walk = &full_;
    if (!full_.table->Found()) {
      areas.Select(kShortNameArea);
      vau = ShortForm(vau);
      rt_.At();
      short_.table->Seek(vau);
      walk = &short_;
    }
    const std::string_view wanted = TrimEnd(vau);
    while (!walk->table->Eof() && TrimEnd(walk->table->Raw(walk->name)) == wanted) {
      if (TrimEnd(walk->table->Raw(walk->key)) == key_) Link(walk->table->Num(walk->ordinal));
      areas.Select(kFullNameArea);
      full_.table->Skip();
      walk = &full_;
    }
  }

 private:
  void Link(const Number& ordinal) {
    rt_.areas().Select(kLinkArea);
    rt_.At();
    csau_.Append();
    csau_.Put(csau_address_, Number::Whole(n_));
    csau_.Put(csau_author_, ordinal);
    csau_.Put(csau_key_, std::string_view(vnr_));
  }

  Runtime& rt_;
  Table& csau_;
  Authors full_, short_;
  std::string_view key_;  // the document key without trailing blanks
  const std::string& vnr_;
  int n_;
  int csau_key_, csau_author_, csau_address_;
};

}  // namespace

void LinkAuthors(Runtime& rt, std::string& vcsau, const std::string& vnr, int n) {
  Runtime::Procedure proc(rt, "CSAU");
  WorkAreas& areas = rt.areas();
  areas.Select(kLinkArea);
  rt.At();
  // csau stays open from one group to the next: opening it anew for every
  // group would only read and rewrite its header each time.
  Table* csau = areas.At(kLinkArea);
  if (csau == nullptr || csau->Alias() != "CSAU") {
    areas.Use("csau");
    csau = areas.At(kLinkArea);
  }
  Table* full = areas.At(kFullNameArea);
  Table* short_names = areas.At(kShortNameArea);
  // A table that could not be opened has had its answer already.
  if (csau != nullptr && full != nullptr && short_names != nullptr) {
    Linker linker(rt, *csau, Authors(full), Authors(short_names), vnr, n);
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
