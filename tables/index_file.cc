// Key expressions, key extraction and writing an index file.
#include "tables/index_file.h"

#include <cstring>

#include "tables/text_bytes.h"
#include "tables/dbf_format.h"

namespace vellorin {

// Blanks and tabs are dropped and letters upper-cased first, so " Upper( au ) " gives field "AU"
// with upper set; text not starting with "UPPER(", ending in ")" and holding at least one
// character past "UPPER(" becomes the field name whole.
KeyExpr KeyExpr::Parse(std::string_view text) {
  std::string compact;
  for (char c : text) {
    if (c != ' ' && c != '\t') compact += AsciiUpper(c);
  }
  KeyExpr expr;
  constexpr std::string_view kUpper = "UPPER(";
  if (compact.size() > kUpper.size() && compact.compare(0, kUpper.size(), kUpper) == 0 &&
      compact.back() == ')') {
    expr.upper = true;
    expr.field = compact.substr(kUpper.size(), compact.size() - kUpper.size() - 1);
  } else {
    expr.field = compact;
  }
  return expr;
}

std::string KeyExpr::Text() const { return upper ? "UPPER(" + field + ")" : field; }

std::string IndexFile::KeyOf(const char* record) const {
  std::string key;
  KeyInto(record, &key);
  return key;
}

void IndexFile::KeyInto(const char* record, std::string* key) const {
  // Takes key_width bytes from the field's offset in the record.
  key->assign(record + offset_, keys_.key_width());
  if (expr_.upper) {
    for (char& c : *key) c = AsciiUpper(c);
  }
}

void IndexFile::AppendKeyOf(const char* record, std::vector<char>* out) const {
  // Where this key starts, so only its own bytes are upper-cased and keys already in out stay as
  // they were.
  const size_t at = out->size();
  out->insert(out->end(), record + offset_, record + offset_ + keys_.key_width());
  if (expr_.upper) {
    for (size_t i = at; i < out->size(); ++i) (*out)[i] = AsciiUpper((*out)[i]);
  }
}

int IndexFile::Write() {
  std::string header(kHeaderSize, '\0');
  std::memcpy(&header[0], "VNTX", 4);
  PutU16(&header[4], 1);
  PutU16(&header[6], keys_.key_width());
  PutU32(&header[8], static_cast<uint32_t>(keys_.size()));
  // Kept to 242 bytes, which is all that fits from byte 14 to the header's end.
  std::string text = expr_.Text().substr(0, kHeaderSize - 14);
  PutU16(&header[12], static_cast<uint32_t>(text.size()));
  std::memcpy(&header[14], text.data(), text.size());
  int rc = 0;
  uint64_t at = kHeaderSize;
  keys_.Serialise([&](std::string_view piece) {
    // After a failed write the later pieces are skipped, though at still counts them.
    if (rc == 0) rc = file_->WriteAt(at, piece.data(), piece.size());
    at += piece.size();
  });
  // Cuts off entries left over from a longer earlier write.
  if (rc == 0) rc = file_->Truncate(at);
  if (rc == 0) rc = file_->WriteAt(0, header.data(), header.size());
  if (rc == 0) changed_ = false;
  return rc;
}

}  // namespace vellorin
