// The last two steps of the conversion: every core record's own reference
// string in CR, built from its first author in au and its source fields;
// and the abstracts, written line by line through the print channel into
// temp.txt and then copied in blocks, without the empty first line, into
// abstract.txt. Nothing here is shown on the screen.
#include "convert/self_reference.h"

#include <string>
#include <string_view>

namespace vellorin {
namespace {

constexpr int kCoreArea = 1;
constexpr int kAuthorArea = 2;
constexpr size_t kBlock = 512;
constexpr size_t kEmptyFirstLine = 2;  // the CR LF that line output starts with
constexpr char kTempFile[] = "temp.txt";
constexpr char kAbstractFile[] = "abstract.txt";

// Fills CR of each core record in turn; au is ordered by nr.ntx.
class SelfReferences {
 public:
  SelfReferences(Runtime& rt, Table& core, Table& au)
      : rt_(rt),
        core_(core),
        au_(au),
        key_field_(core.NeedField("NR")),
        year_field_(core.NeedField("PY")),
        source_field_(core.NeedField("J9")),
        volume_field_(core.NeedField("VL")),
        page_field_(core.NeedField("BP")),
        cr_field_(core.NeedField("CR")),
        au_key_field_(au.NeedField("NR")),
        au_name_field_(au.NeedField("AU")),
        au_rank_field_(au.NeedField("AUNR")) {}

  void Run() {
    for (core_.GoTop(); !core_.Eof(); core_.Skip()) {
      rt_.Poll();
      key_.assign(core_.Raw(key_field_));
      FindFirstAuthor();
      text_ = Trim(author_);
      text_ += ", ";
      text_ += Trim(core_.Raw(year_field_));
      text_ += ", ";
      text_ += Upper(Trim(core_.Raw(source_field_)));
      text_ += ", V";
      text_ += Trim(core_.Raw(volume_field_));
      text_ += ", P";
      text_ += Trim(core_.Raw(page_field_));
      rt_.At();
      core_.Put(cr_field_, std::string_view(text_));
    }
  }

 private:
  // The key has the full width, so the seek lands only on this document's
  // records. Equal keys keep record order, so with a repeated AU tag the
  // last record of rank 1 is the one that stays.
  void FindFirstAuthor() {
    author_.clear();
    rt_.At();
    au_.Seek(key_);
    while (!au_.Eof() && au_.Raw(au_key_field_) == key_) {
      if (au_.Num(au_rank_field_).value() == 1) {
        author_ = StrTran(au_.Raw(au_name_field_), ",", "");
      }
      au_.Skip();
    }
  }

  Runtime& rt_;
  Table& core_;
  Table& au_;
  int key_field_, year_field_, source_field_, volume_field_, page_field_, cr_field_;
  int au_key_field_, au_name_field_, au_rank_field_;
  std::string key_, author_, text_;
};

// temp.txt: one line output per document with a filled abstract.
void WriteAbstractLines(Runtime& rt, Table& core) {
  const int key_field = core.NeedField("NR");
  const int abstract_field = core.NeedField("AB");
  std::string line;
  for (core.GoTop(); !core.Eof(); core.Skip()) {
    rt.Poll();
    const std::string abstract = core.Text(abstract_field);
    if (!Filled(abstract)) continue;
    line.assign(core.Raw(key_field));
    line += "| ";
    line += Trim(abstract);
    rt.channels().LineOut(std::string_view(line));
  }
}

// abstract.txt: temp.txt in blocks, the first without its empty line, the
// last without the blanks that fill it beyond what was read.
void CopyWithoutFirstLine(PlainFiles& files) {
  const int in = files.Open(kTempFile);
  files.Erase(kAbstractFile);
  const int out = files.Create(kAbstractFile);
  for (bool first = true;; first = false) {
    std::string buffer(kBlock, ' ');
    const size_t read = files.Read(in, buffer, kBlock);
    if (first) buffer.erase(0, kEmptyFirstLine);
    if (read == kBlock) {
      files.Write(out, buffer);
      continue;
    }
    const std::string last = Trim(buffer);
    files.Write(out, last, last.size());
    break;
  }
  files.Close(in);
  files.Close(out);
}

}  // namespace

void WriteSelfReferences(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  rt.CloseAll();
  rt.At();
  areas.UseIn(kCoreArea, "core");
  areas.UseIn(kAuthorArea, "au");
  // The index over au comes first, then the walk over core.
  Table* au = areas.NeedIn(kAuthorArea, "DBCREATEINDEX");
  if (au != nullptr) {
    rt.At();
    au->CreateIndex("nr", "nr");
  }
  Table* core = au != nullptr ? areas.NeedIn(kCoreArea, "DBGOTOP") : nullptr;
  if (core != nullptr) SelfReferences(rt, *core, *au).Run();
  rt.CloseAll();
}

void WriteAbstracts(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  Channels& channels = rt.channels();
  rt.At();
  areas.Use("core");
  rt.files().Erase(kTempFile);
  rt.At();
  channels.SetPrintFile(kTempFile);
  channels.SetPrint("on");
  rt.At();
  Table* core = areas.Need("DBGOTOP");
  if (core != nullptr) WriteAbstractLines(rt, *core);
  channels.SetPrint("off");
  channels.SetPrintFile("");
  areas.CloseCurrent();
  CopyWithoutFirstLine(rt.files());
}

}  // namespace vellorin
