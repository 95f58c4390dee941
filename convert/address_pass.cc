// The address pass: one walk over the line table that turns every C1
// address into a cs record, handing its author group to CSAU, and every RP
// group into a reprint address numbered 999; then, on cs alone, the
// countries, the reprint addresses that repeat a C1 address's city and
// country, and the empty addresses go, and cs is packed.
#include "convert/address_pass.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "convert/address_steps.h"
#include "convert/author_links.h"
#include "convert/line_cursor.h"
#include "convert/reference_parse.h"

namespace vellorin {
namespace {

constexpr int kDataArea = 1;
constexpr int kCoreArea = 2;
constexpr int kReprintNumber = 999;
constexpr std::string_view kDocumentTag = "PT ";
constexpr std::string_view kAddressTag = "C1 ";
constexpr std::string_view kReprintTag = "RP ";
// An RP group goes on over every line whose tag begins with two blanks.
constexpr std::string_view kReprintContinuation = "  ";

void PutText(Table& table, int field, std::string_view text) { table.Put(field, text); }

// A joined RP group made into the address it stores: the reprint author
// and the two characters after his mark go (", " as a rule; a multi-byte
// character that they end inside goes whole), a city spelt like its
// country is kept once, and the text ends before its first period.
// Without a comma the "city" is the whole text, so it always collapses,
// into one blank and the text, which is then too blank to store;
// Luxembourg is spared the collapse and so keeps such an address.
std::string ReprintAddress(std::string text) {
  if (Contains(")", text)) {
    text = std::string(FromWhole(text, static_cast<size_t>(At(")", text)) + 2));
  }
  const int64_t comma = Rat(",", text);
  const std::string country = LTrim(Substr(text, comma + 1));
  const auto length = static_cast<int64_t>(country.size());
  if (country == Substr(text, comma - length, length) && !Contains("LUXEMB", Upper(country))) {
    text = Trim(Substr(text, 1, comma - length - 1)) + " " + country;
  }
  if (Contains(".", text)) text = Substr(text, 1, At(".", text) - 1);
  return text;
}

class AddressWalk {
 public:
  AddressWalk(Runtime& rt, Table& data, Table& core, Table& cs)
      : rt_(rt),
        line_(rt, data, {kAddressTag, kReprintTag}),
        keys_(rt.document_keys().IfMayTake(rt), core, core.NeedField("NR")),
        cs_(cs),
        cs_key_(cs.NeedField("NR")),
        cs_number_(cs.NeedField("CSNR")),
        cs_text_(cs.NeedField("CS")) {}

  void Run() {
    line_.Top();
    line_.FindFirstDocument(kDocumentTag);
    vnr_.assign(keys_.Key());
    while (!line_.Eof()) {
      const std::string_view tag = line_.Tag();
      if (tag == kDocumentTag) {
        keys_.Next();
        vnr_.assign(keys_.Key());
        line_.Next();
      } else if (tag == kAddressTag) {
        n_ = 1;
        Address();
        // The line that ends the group is dispatched next, not passed over.
        while (line_.AtContinuation()) {
          ++n_;
          Address();
        }
      } else if (tag == kReprintTag) {
        Reprint();
      } else {
        line_.Next();
      }
    }
  }

 private:

  // One address from the current line, read whole however often the
  // pre-processing broke it, stored; ends on the line after it.
  void Address() {
    datav_.clear();
    line_.AppendWholeLine(datav_);
    datav_.resize(TrimEnd(datav_).size());
    if (Contains("[", datav_)) {
      vcsau_ = Substr(datav_, 1, At("]", datav_) - 1);
      LinkAuthors(rt_, names_, vcsau_, vnr_, n_);
      datav_ = Trim(LTrim(Substr(datav_, At("]", datav_) + 1)));
    }
    Store();
  }

  void Store() {
    rt_.At();
    cs_.Append();
    PutText(cs_, cs_text_, LTrim(datav_));
    cs_.Put(cs_number_, Number::Whole(n_));
    cs_.Put(cs_key_, std::string_view(vnr_));
    line_.Next();
  }

  // The RP line with the lines after it, into one reprint address, each
  // line read whole and joined to the one before by a blank; ends on the
  // first line after the group, which is dispatched next.
  void Reprint() {
    datav_.clear();
    line_.AppendWholeLine(datav_);
    datav_.resize(TrimEnd(datav_).size());
    line_.Next();
    while (!line_.Eof() && line_.Tag().starts_with(kReprintContinuation)) {
      datav_.push_back(' ');
      line_.AppendWholeLine(datav_);
      datav_.resize(TrimEnd(datav_).size());
      line_.Next();
    }
    datav_ = ReprintAddress(std::move(datav_));
    if (!Filled(datav_)) return;
    rt_.At();
    cs_.Append();
    PutText(cs_, cs_text_, datav_);
    cs_.Put(cs_number_, Number::Whole(kReprintNumber));
    cs_.Put(cs_key_, std::string_view(vnr_));
  }

  Runtime& rt_;
  LineCursor line_;
  DocumentKeyWalk keys_;  // core's records, for their keys
  Table& cs_;
  int cs_key_, cs_number_, cs_text_;
  std::string vnr_;    // the current document's key, as core stores it
  int n_ = 0;          // the number of the current address
  std::string datav_;  // the address being built
  std::string vcsau_;  // the author group handed to CSAU
  FullNamesByDocument names_;  // af by name and document, for CSAU
};

// The fields of cs that the steps after the walk use.
struct AddressFields {
  explicit AddressFields(const Table& cs)
      : key(cs.NeedField("NR")),
        number(cs.NeedField("CSNR")),
        text(cs.NeedField("CS")),
        country(cs.NeedField("COUNTRY")) {}
  int key, number, text, country;
};

// Drops a final period, trailing blanks ignored, from a field.
void DropFinalPeriod(Table& cs, int field) {
  const std::string_view stored = TrimEnd(cs.Raw(field));
  if (!stored.ends_with('.')) return;
  // Copied: the view points into the record that the write changes.
  const std::string kept(stored.substr(0, stored.size() - 1));
  PutText(cs, field, kept);
}

// The last comma segment as country, final periods dropped, and "USA" for
// a country that names it or that is a state code and a ZIP code.
void AssignCountry(Table& cs, const AddressFields& f) {
  const std::string_view text = cs.Raw(f.text);
  PutText(cs, f.country, LTrim(Substr(text, Rat(",", text) + 1)));
  DropFinalPeriod(cs, f.country);
  DropFinalPeriod(cs, f.text);
  if (Contains("USA", cs.Raw(f.country))) PutText(cs, f.country, "USA");
  const std::string_view country = cs.Raw(f.country);
  if (Substr(country, 3, 1) == " " && Val(Substr(country, 4, 5)).value() > 0) {
    PutText(cs, f.country, "USA");
  }
}

bool IsReprint(const Table& cs, const AddressFields& f) {
  return cs.Num(f.number).value() == kReprintNumber;
}

// The city segment of an address: the text before its last comma (none
// without a comma), and of that the part after its own last comma; a
// leading blank stays.
std::string CitySegment(std::string_view text) {
  const std::string before_city = Substr(text, 1, Rat(",", text) - 1);
  return Substr(before_city, Rat(",", before_city) + 1);
}

// The reprint addresses of one document that repeat a C1 address given
// before them: the same country, and that address's city segment inside
// their text. Each C1 address adds its city to those of its country; each
// reprint address is held against the cities of its own country, so a
// document of thousands of addresses costs its addresses, not their square.
class RepeatedReprints {
 public:
  explicit RepeatedReprints(const AddressFields& f) : f_(f) {}

  void Start() { cities_.clear(); }
  // The record where the walk stands, in its document's record order.
  void Visit(Table& cs) {
    const std::string country(TrimEnd(cs.Raw(f_.country)));
    if (!IsReprint(cs, f_)) {
      std::vector<std::string>& known = cities_[country];
      std::string city = CitySegment(cs.Raw(f_.text));
      if (!city.empty() && std::find(known.begin(), known.end(), city) == known.end()) {
        known.push_back(std::move(city));
      }
      return;
    }
    const auto it = cities_.find(country);
    if (it == cities_.end()) return;
    for (const std::string& city : it->second) {
      if (Contains(city, cs.Raw(f_.text))) {
        cs.Delete();
        return;
      }
    }
  }

 private:
  const AddressFields& f_;
  std::map<std::string, std::vector<std::string>> cities_;
};

}  // namespace

bool WalkAddresses(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  rt.At();
  areas.UseIn(kDataArea, "data");
  areas.UseIn(kCoreArea, "core");
  areas.UseIn(kAddressArea, "cs");
  areas.UseIn(kLinkArea, "csau");
  areas.Select(kFullNameArea);
  rt.At();
  areas.Use("af");
  Table* af = areas.Need("DBCREATEINDEX");
  if (af == nullptr) return false;
  af->CreateIndex("au8", "au");
  areas.Select(kShortNameArea);
  rt.At();
  areas.Use("au");
  Table* au = areas.Need("DBCREATEINDEX");
  if (au == nullptr) return false;
  au->CreateIndex("au9", "upper(au)");
  areas.Select(kDataArea);
  rt.At();
  // The walk's first uses of the other tables: the search for the first
  // document, the key of core's first record, and the appends to cs and
  // (in the author links) to csau.
  Table* data = areas.NeedIn(kDataArea, "__DBLOCATE");
  Table* core = data != nullptr ? rt.NeedFieldIn(kCoreArea, "NR") : nullptr;
  Table* cs = core != nullptr ? areas.NeedIn(kAddressArea, "DBAPPEND") : nullptr;
  if (cs == nullptr || areas.NeedIn(kLinkArea, "DBAPPEND") == nullptr) return false;
  AddressWalk(rt, *data, *core, *cs).Run();
  return true;
}

void FinishAddresses(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  areas.Select(kAddressArea);
  Table* cs = areas.At(kAddressArea);
  if (cs == nullptr) return;
  const AddressFields f(*cs);
  for (cs->GoTop(); !cs->Eof(); cs->Skip()) {
    rt.Poll();
    AssignCountry(*cs, f);
  }
  rt.At();
  cs->CreateIndex("nr", "nr");
  // Within one key the index keeps record order, so each C1 address meets
  // only the reprint addresses appended after it.
  RepeatedReprints repeats(f);
  std::string key;
  for (; !cs->Eof(); cs->Skip()) {
    rt.Poll();
    if (cs->Raw(f.key) != key) {
      key.assign(cs->Raw(f.key));
      repeats.Start();
    }
    repeats.Visit(*cs);
  }
  for (cs->GoTop(); !cs->Eof(); cs->Skip()) {
    if (TextLess(TrimEnd(cs->Raw(f.text)), " ")) cs->Delete();
  }
  rt.At();
  cs->Pack();
}

void RunAddressPass(Runtime& rt) {
  if (WalkAddresses(rt)) FinishAddresses(rt);
}

}  // namespace vellorin
