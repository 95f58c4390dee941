// An open index file (.ntx): its key expression, its entries in memory and
// the file they are written to. Only this program reads these files and it
// never reopens one, so the layout only has to be complete:
//
//   offset size  content
//   0      4     "VNTX"
//   4      2     layout version 1
//   6      2     key width
//   8      4     entry count
//   12     2     length of the key expression text
//   14     242   the key expression text, zero-padded
//   256    ...   entries in key order: key bytes, record number (4 bytes)
//
// All numbers little-endian.
#ifndef VELLORIN_TABLES_INDEX_FILE_H_
#define VELLORIN_TABLES_INDEX_FILE_H_

#include <memory>
#include <string>
#include <string_view>

#include "tables/file_system.h"
#include "tables/key_index.h"

namespace vellorin {

// A key expression of the system: a field name, or a field upper-cased
// ("upper(au)"); letter case and blanks do not matter.
struct KeyExpr {
  std::string field;  // upper case
  bool upper = false;

  static KeyExpr Parse(std::string_view text);
  std::string Text() const;  // "AU" or "UPPER(AU)"
};

class IndexFile {
 public:
  static constexpr uint32_t kHeaderSize = 256;

  IndexFile(std::string name, std::unique_ptr<File> file, KeyExpr expr,
            uint32_t field_offset, uint32_t width)
      : name_(std::move(name)), file_(std::move(file)), expr_(std::move(expr)),
        offset_(field_offset), keys_(width) {}

  const std::string& name() const { return name_; }
  const KeyExpr& expr() const { return expr_; }
  KeyIndex& keys() { return keys_; }
  const KeyIndex& keys() const { return keys_; }

  // The key of a whole record (deletion flag at byte 0).
  std::string KeyOf(const char* record) const;
  // The same into `key`, whose memory is used again.
  void KeyInto(const char* record, std::string* key) const;
  void AppendKeyOf(const char* record, std::vector<char>* out) const;

  void MarkChanged() { changed_ = true; }
  bool changed() const { return changed_; }
  // Writes the whole file in large pieces and cuts it after the last entry;
  // the header, which counts the entries, goes last. Returns 0 or the
  // platform code of the failed write (the file is then no index).
  [[nodiscard]] int Write();

 private:
  std::string name_;
  std::unique_ptr<File> file_;
  KeyExpr expr_;
  uint32_t offset_;
  KeyIndex keys_;
  bool changed_ = false;
};

}  // namespace vellorin

#endif  // VELLORIN_TABLES_INDEX_FILE_H_
