// The multi-line pass: the second walk over the line table. It joins the
// values that run over continuation lines into core's fields (titles,
// categories, keywords, funding, abstracts, source and series) and writes
// one au, af or em record per line of an author, full name or e-mail tag.
// A keyword or category list longer than its field is kept whole in the
// runtime for the keyword split.
// A line that the pre-processing broke is read whole, its pieces rejoined
// exactly, so no marker of a break reaches a table. Single-line tags are the
// document pass's; addresses are the next pass's.
#include "convert/multiline_pass.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/line_cursor.h"
#include "convert/reference_parse.h"

namespace vellorin {
namespace {

constexpr int kDataArea = 1;
constexpr int kCoreArea = 2;
constexpr int kAuArea = 3;
constexpr int kAfArea = 4;
constexpr int kEmArea = 5;
constexpr std::string_view kDocumentTag = "PT ";
constexpr size_t kNameWidth = 80;

// How a group's lines become a value.
enum class Join {
  kList,      // joined, cut by the field
  kKeywords,  // as kList, and kept whole for the keyword split when longer
  kFunding,   // as kList, and the whole text trimmed into a memo field
  kAbstract,  // joined and trimmed into a memo field
  kSource,    // joined and trimmed, cut by the field
  kName,      // one record per line in the tag's own table
};

struct GroupRule {
  std::string_view tag;
  Join join;
  std::string_view field;       // in core; empty for kName
  std::string_view long_field;  // kFunding only
  int area;                     // kName only
};

constexpr std::array<GroupRule, 13> kRules = {{
    {"TI ", Join::kList, "TI", "", 0},
    {"SC ", Join::kList, "SC", "", 0},
    {"WC ", Join::kKeywords, "WC", "", 0},
    {"ID ", Join::kKeywords, "ID", "", 0},
    {"DE ", Join::kKeywords, "DE", "", 0},
    {"FU ", Join::kFunding, "FU", "FU_LONG", 0},
    {"FX ", Join::kFunding, "FX", "FX_LONG", 0},
    {"AB ", Join::kAbstract, "AB", "", 0},
    {"SO ", Join::kSource, "SO", "", 0},
    {"SE ", Join::kSource, "SE", "", 0},
    {"AU ", Join::kName, "", "", kAuArea},
    {"AF ", Join::kName, "", "", kAfArea},
    {"EM ", Join::kName, "", "", kEmArea},
}};

// The tags whose lines are read; the walk passes over the other lines
// without reading them.
constexpr std::array<std::string_view, kRules.size()> kGroupTags = [] {
  std::array<std::string_view, kRules.size()> tags{};
  for (size_t k = 0; k < kRules.size(); ++k) tags[k] = kRules[k].tag;
  return tags;
}();

// One of au, af and em with its fields; `table` is null when it could
// not be opened.
struct NameTable {
  int area = 0;
  Table* table = nullptr;
  int key = -1, name = -1, ordinal = -1;
};

class MultiLineWalk {
 public:
  MultiLineWalk(Runtime& rt, Table& data, Table& core)
      : rt_(rt), line_(rt, data, kGroupTags), core_(core), group_tags_(kGroupTags) {
    key_field_ = core.NeedField("NR");
    for (size_t k = 0; k < kRules.size(); ++k) {
      const GroupRule& rule = kRules[k];
      field_[k] = rule.field.empty() ? -1 : core.NeedField(rule.field);
      long_field_[k] = rule.long_field.empty() ? -1 : core.NeedField(rule.long_field);
    }
    for (int area = kAuArea; area <= kEmArea; ++area) {
      NameTable& t = names_[static_cast<size_t>(area - kAuArea)];
      t.area = area;
      t.table = rt.areas().At(area);
      if (t.table == nullptr) continue;
      t.key = t.table->NeedField("NR");
      t.name = t.table->NeedField("AU");
      t.ordinal = t.table->NeedField("AUNR");
    }
  }

  void Run() {
    line_.FindFirstDocument("PT");
    key_.assign(core_.Raw(key_field_));
    while (!line_.Eof()) {
      const std::string_view tag = line_.Tag();
      if (tag == kDocumentTag) {
        StoreMemos();
        core_.Skip();
        key_.assign(core_.Raw(key_field_));
        line_.Next();
        continue;
      }
      const size_t rule = RuleOf(tag);
      if (rule == kRules.size()) {
        line_.Next();
        continue;
      }
      // The line that ends the group is dispatched next, not passed over.
      // A tag line that the pre-processing broke already runs on.
      bool continued = StartGroup(rule);
      line_.Next();
      while (line_.AtContinuation()) {
        ContinueGroup(rule);
        continued = true;
        line_.Next();
      }
      EndGroup(rule, continued);
    }
    StoreMemos();
  }

 private:

  // The rule of a tag; kRules.size() for a tag without one.
  size_t RuleOf(std::string_view tag) const {
    const int k = group_tags_.Find(tag);
    return k == TagIndex::kNone ? kRules.size() : static_cast<size_t>(k);
  }

  // Returns whether the tag line ran over continuation lines of its own,
  // pieces of a line that the pre-processing broke.
  bool StartGroup(size_t rule) {
    if (kRules[rule].join == Join::kName) {
      ordinal_ = 1;
      AddName(names_[static_cast<size_t>(kRules[rule].area - kAuArea)]);
      return false;
    }
    // The tag line's value is taken as it stands, trailing blanks
    // included; the field's width cuts it.
    text_.clear();
    const bool pieces = line_.AppendWholeLine(text_);
    if (kRules[rule].join != Join::kAbstract) core_.Put(field_[rule], std::string_view(text_));
    return pieces;
  }

  void ContinueGroup(size_t rule) {
    const Join join = kRules[rule].join;
    if (join == Join::kName) {
      ++ordinal_;
      AddName(names_[static_cast<size_t>(kRules[rule].area - kAuArea)]);
      return;
    }
    // Exactly one blank between the lines; blanks that begin the line's
    // value beyond its three-blank tag stay in the text.
    text_.resize(TrimEnd(text_).size());
    text_.push_back(' ');
    line_.AppendWholeLine(text_);
    if (join == Join::kSource) text_.resize(TrimEnd(text_).size());
    if (join != Join::kAbstract) core_.Put(field_[rule], std::string_view(text_));
  }

  // The memo texts wait for the end of the document, so that core.dbt
  // gets each document's final texts once: the abstract of its last AB
  // group, and the whole funding text of its last FU or FX group that ran
  // over a continuation line, its own or one of a broken tag line (a text
  // longer than the field would be lost otherwise).
  void EndGroup(size_t rule, bool continued) {
    const Join join = kRules[rule].join;
    if (join == Join::kAbstract) {
      // Like the funding texts, the abstract ends at its last character:
      // the blanks that fill its last line's field are no part of it.
      Memo(field_[rule]).assign(TrimEnd(text_));
    } else if (join == Join::kFunding && continued) {
      Memo(long_field_[rule]).assign(TrimEnd(text_));
    } else if (join == Join::kKeywords) {
      KeepWhole(rule);
    }
  }

  // core's field holds a list only up to its width; the keyword split
  // takes a longer one whole from the runtime. A later group of the same
  // tag replaces it, as it replaces the field.
  void KeepWhole(size_t rule) {
    const int field = field_[rule];
    if (field < 0 || core_.Eof()) return;
    const std::string_view list = TrimEnd(text_);
    WholeLists& lists = rt_.whole_lists();
    if (list.size() > static_cast<size_t>(core_.Field(field).width)) {
      lists.Keep(kRules[rule].field, core_.RecNo(), list);
    } else {
      lists.Forget(kRules[rule].field, core_.RecNo());
    }
  }

  std::string& Memo(int field) {
    for (PendingMemo& m : memos_) {
      if (m.field == field) {
        m.due = true;
        return m.text;
      }
    }
    memos_.push_back({field, true, {}});
    return memos_.back().text;
  }

  void StoreMemos() {
    for (PendingMemo& m : memos_) {
      if (!m.due) continue;
      core_.Put(m.field, std::string_view(m.text));
      m.due = false;
    }
  }

  // One record per line of the export, however many pieces it was broken
  // into; the ordinal counts the export's lines.
  void AddName(NameTable& t) {
    name_.clear();
    line_.AppendWholeLine(name_);
    if (t.table == nullptr) {
      rt_.areas().Select(t.area);
      rt_.At();
      rt_.Need("DBAPPEND");
      return;
    }
    const std::string_view name = TrimEnd(name_);
    t.table->Append();
    t.table->Put(t.name, LeftWhole(name, kNameWidth));
    t.table->Put(t.key, std::string_view(key_));
    rt_.At();  // an ordinal above 9999 is too wide for its field
    t.table->Put(t.ordinal, Number::Whole(ordinal_));
  }

  Runtime& rt_;
  LineCursor line_;
  Table& core_;
  TagIndex group_tags_;  // finds a tag's rule in kRules
  int key_field_ = -1;
  std::array<int, kRules.size()> field_{};
  std::array<int, kRules.size()> long_field_{};
  std::array<NameTable, 3> names_{};
  std::string key_;   // the current document's key
  std::string text_;  // the value joined so far
  std::string name_;  // one line of an author, full name or e-mail group
  // A memo field's text waiting for the end of its document.
  struct PendingMemo {
    int field;
    bool due;
    std::string text;
  };
  std::vector<PendingMemo> memos_;
  int64_t ordinal_ = 0;
};

void OpenTables(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  rt.At();
  areas.UseIn(kDataArea, "data");
  areas.UseIn(kCoreArea, "core");
  areas.UseIn(kAuArea, "au");
  areas.UseIn(kAfArea, "af");
  areas.UseIn(kEmArea, "em");
  areas.Select(kDataArea);
}

// The full names get an index on the name; no stage opens it again.
void IndexFullNames(Runtime& rt) {
  rt.areas().Select(kAfArea);
  rt.At();
  if (Table* af = rt.Need("DBCREATEINDEX")) af->CreateIndex("au", "au");
}

}  // namespace

void RunMultiLinePass(Runtime& rt) {
  WholeLists& lists = rt.whole_lists();
  lists.Clear();
  // core's other fields and its memo file are written, never a key or a
  // record: the document keys still stand for it after the pass.
  StampRenewal keys(rt, rt.document_keys().stamp());
  HandOverSeal whole_lists(rt, lists.stamp(), kDocumentFileName);
  OpenTables(rt);
  // The walk first searches data for the first document, then reads the
  // key of core's first record.
  Table* data = rt.NeedIn(kDataArea, "__DBLOCATE");
  Table* core = data != nullptr ? rt.NeedFieldIn(kCoreArea, "NR") : nullptr;
  if (core != nullptr) MultiLineWalk(rt, *data, *core).Run();
  IndexFullNames(rt);
  rt.ClearAll();
  keys.Finish();
  // Kept whatever failures came: the split takes a list only where core's
  // field holds its beginning.
  whole_lists.FinishWhateverFailures();
  rt.ClearMemory();
}

}  // namespace vellorin
