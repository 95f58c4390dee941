// The document list: batch.txt through the alternate channel, one batch
// line per core record in record order (source, year, volume, first page,
// first author, document key, each followed by "|"). The first author is
// found in au through nr.ntx. Neither table is changed.
#include "categories/document_list.h"

#include <string>
#include <string_view>

namespace vellorin {
namespace {

constexpr int kCoreArea = 1;
constexpr int kAuthorArea = 2;
constexpr char kBatchFile[] = "batch.txt";

class BatchLines {
 public:
  BatchLines(Runtime& rt, Table& core, Table& au)
      : rt_(rt),
        core_(core),
        au_(au),
        key_field_(core.NeedField("NR")),
        source_field_(core.NeedField("SO")),
        short_source_field_(core.NeedField("J9")),
        year_field_(core.NeedField("PY")),
        volume_field_(core.NeedField("VL")),
        page_field_(core.NeedField("BP")),
        au_key_field_(au.NeedField("NR")),
        au_name_field_(au.NeedField("AU")) {}

  void Run() {
    for (core_.GoTop(); !core_.Eof(); core_.Skip()) {
      rt_.Poll();
      key_.assign(core_.Raw(key_field_));
      FindFirstAuthor();
      std::string source = Trim(core_.Raw(source_field_));
      if (Contains("&", source)) source = Trim(core_.Raw(short_source_field_));
      line_ = Trim(Lower(source));
      Column(Trim(core_.Raw(year_field_)));
      Column(Trim(core_.Raw(volume_field_)));
      Column(Trim(core_.Raw(page_field_)));
      Column(Trim(Lower(author_)));
      Column(Trim(key_));
      line_ += '|';
      rt_.channels().LineOut(std::string_view(line_));
    }
  }

 private:
  void Column(std::string_view value) {
    line_ += '|';
    line_ += value;
  }

  // The key carries its trailing blanks, so n1 never lands on n10; among
  // equal keys the seek takes the lowest record number, the first author.
  void FindFirstAuthor() {
    rt_.At();
    au_.Seek(key_);
    author_.clear();
    if (au_.Raw(au_key_field_) == key_) author_ = StrTran(au_.Raw(au_name_field_), ",", "");
  }

  Runtime& rt_;
  Table& core_;
  Table& au_;
  int key_field_, source_field_, short_source_field_, year_field_, volume_field_, page_field_;
  int au_key_field_, au_name_field_;
  std::string key_, author_, line_;
};

}  // namespace

void WriteDocumentList(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  Channels& channels = rt.channels();
  areas.Select(kAuthorArea);
  rt.At();
  areas.Use("au");
  if (Table* au = areas.Need("DBCREATEINDEX")) {
    rt.At();
    au->CreateIndex("nr", "nr");
    rt.At();
    channels.SetAlternateFile(kBatchFile);
    channels.SetAlternate("on");
    areas.Select(kCoreArea);
    rt.At();
    areas.Use("core");
    if (Table* core = areas.Need("DBGOTOP")) BatchLines(rt, *core, *au).Run();
    channels.SetAlternate("off");
    channels.SetAlternateFile("");
  }
  rt.ClearAll();
}

}  // namespace vellorin
