// The document pass: one walk over the line table that appends a core
// record per document, keyed "n1", "n2", ..., with the values of the tags
// that stand on one line. Lines that continue a value are not read here;
// the multi-line pass joins those. Only the reprint address can outrun the
// first piece of a line that the pre-processing broke, so it alone is read
// whole; the other values are cut by their fields before the first break.
#include "convert/document_pass.h"

#include <array>
#include <string>
#include <string_view>

#include "convert/line_cursor.h"
#include "convert/reference_parse.h"

namespace vellorin {
namespace {

constexpr int kDataArea = 1;
constexpr int kCoreArea = 2;
constexpr std::string_view kDocumentTag = "PT ";

// One value a document carries into core: the tag whose line sets it and
// the field it goes to. Character fields are as wide as the cut the value
// gets, so storing it cuts it. The order is the order of the writes, which
// decides what a record holds when a number too wide ends the run.
struct TagValue {
  std::string_view tag;
  std::string_view field;
  bool number;
};

constexpr std::array<TagValue, 22> kTagValues = {{
    {"LA ", "LA", false},    {"DT ", "DT", false},   {"PY ", "PY", false},
    {"SN ", "SN", false},    {"PU ", "PU", false},   {"TC ", "TC", true},
    {"BP ", "BP", false},    {"EP ", "EP", false},   {"PG ", "PG", false},
    {"J9 ", "J9", false},    {"PD ", "PD", false},   {"VL ", "VL", false},
    {"IS ", "IS", false},    {"UT ", "UT", false},   {"PM ", "PMID", false},
    {"RP ", "RP", false},    {"NR ", "NREF", true},
    {"GA ", "GA", false},    {"Z9 ", "Z9", true},    {"U1 ", "U1", true},
    {"U2 ", "U2", true},     {"DI ", "DOI", false},
}};
// The tags whose values are read; the walk passes over the other lines
// without reading them.
constexpr std::array<std::string_view, kTagValues.size()> kValueTags = [] {
  std::array<std::string_view, kTagValues.size()> tags{};
  for (size_t k = 0; k < kTagValues.size(); ++k) tags[k] = kTagValues[k].tag;
  return tags;
}();
// The key is written between RP and NREF.
constexpr size_t kKeyBefore = 16;
constexpr std::string_view kReprintTag = "RP ";

class DocumentPass {
 public:
  DocumentPass(Runtime& rt, Table& data, Table& core)
      : rt_(rt), line_(rt, data, kValueTags), core_(core), value_tags_(kValueTags) {
    key_field_ = core.NeedField("NR");
    for (size_t k = 0; k < kTagValues.size(); ++k) {
      core_fields_[k] = core.NeedField(kTagValues[k].field);
    }
    rt.document_keys().Start(core, key_field_);
  }

  void Run() {
    line_.FindFirstDocument("PT");
    for (int64_t number = 1; !line_.Eof(); ++number) {
      ReadDocument();
      WriteDocument(number);
      if (!AtDocumentStart()) break;  // past the last record
      line_.Next();
    }
  }

 private:
  bool AtDocumentStart() const { return line_.Tag() == kDocumentTag; }

  // The lines up to the next "PT " line; the last line of a tag wins.
  void ReadDocument() {
    for (std::string& value : values_) value.assign(" ");
    while (!line_.Eof() && !AtDocumentStart()) {
      const std::string_view tag = line_.Tag();
      const int k = value_tags_.Find(tag);
      if (k != TagIndex::kNone) {
        std::string& value = values_[static_cast<size_t>(k)];
        value.clear();
        if (tag == kReprintTag) {
          line_.AppendWholeLine(value);
        } else {
          value.assign(line_.Data());
        }
      }
      line_.Next();
    }
  }

  void WriteDocument(int64_t number) {
    core_.Append();
    for (size_t k = 0; k < kTagValues.size(); ++k) {
      if (k == kKeyBefore) {
        key_.assign("n").append(std::to_string(number));
        core_.Put(key_field_, std::string_view(key_));
        rt_.document_keys().Add(core_.Raw(key_field_));
      }
      if (kTagValues[k].number) {
        rt_.At();  // a number too wide for its field is raised here
        core_.Put(core_fields_[k], Val(values_[k]));
      } else {
        core_.Put(core_fields_[k], std::string_view(values_[k]));
      }
    }
  }

  Runtime& rt_;
  LineCursor line_;
  Table& core_;
  int key_field_ = -1;
  std::array<int, kTagValues.size()> core_fields_{};
  TagIndex value_tags_;  // finds a line's entry in kTagValues
  std::array<std::string, kTagValues.size()> values_;
  std::string key_;
};

}  // namespace

void RunDocumentPass(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  DocumentKeys& keys = rt.document_keys();
  keys.Clear();
  HandOverSeal seal(rt, keys.stamp(), kDocumentFileName);
  rt.At();
  areas.Select(kCoreArea);
  areas.Use("core");
  areas.Select(kDataArea);
  areas.Use("data");
  // The search for the first document is the first use of data; core's is
  // the append of a document.
  Table* data = areas.NeedIn(kDataArea, "__DBLOCATE");
  if (data == nullptr) return;
  Table* core = areas.NeedIn(kCoreArea, "DBAPPEND");
  if (core == nullptr) return;
  DocumentPass(rt, *data, *core).Run();
  // No stage uses core before the next one's clear-all: closed now, it
  // stands for the keys noted.
  areas.Close(kCoreArea);
  seal.Finish(keys.noting());
}

}  // namespace vellorin
