// What a run leaves that holds after any end, normal or not: table files
// whose headers an outside reader can trust, and at most one message on
// the standard error stream.
//
// A reader trusts the record count in the header (bytes 4-7); the whole
// records the file holds follow from the header length (bytes 8-9), the
// record length (bytes 10-11) and the file's size.
#ifndef VELLORIN_TESTS_SUPPORT_END_CHECKS_H_
#define VELLORIN_TESTS_SUPPORT_END_CHECKS_H_

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vellorin {

struct DbfCounts {
  bool readable = false;        // a header with both lengths there
  uint32_t header_count = 0;    // what the header claims
  uint64_t whole_records = 0;   // what the file holds
};

inline DbfCounts ReadDbfCounts(const std::string& path) {
  DbfCounts c;
  std::ifstream in(path, std::ios::binary);
  unsigned char h[12] = {};
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return c;
  c.header_count = h[4] | h[5] << 8 | h[6] << 16 | uint32_t{h[7]} << 24;
  const uint32_t header_length = h[8] | h[9] << 8;
  const uint32_t record_length = h[10] | h[11] << 8;
  if (header_length < 32 || record_length == 0) return c;
  const uint64_t size = std::filesystem::file_size(path);
  c.whole_records = size > header_length ? (size - header_length) / record_length : 0;
  c.readable = true;
  return c;
}

// The .dbf files in dir whose header does not tell the truth, each as
// "name: header N, file M" (or "name: no header").
inline std::vector<std::string> LyingTables(const std::string& dir) {
  std::vector<std::string> lies;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".dbf") continue;
    const DbfCounts c = ReadDbfCounts(e.path().string());
    const std::string name = e.path().filename().string();
    if (!c.readable) {
      lies.push_back(name + ": no header");
    } else if (c.header_count != c.whole_records) {
      lies.push_back(name + ": header " + std::to_string(c.header_count) + ", file " +
                     std::to_string(c.whole_records));
    }
  }
  return lies;
}

// The messages in a text for the standard error stream: each is an
// "Error ..." line and its "Called from" lines, each line after CR LF, and
// a final CR LF. -1 when the text holds anything else.
inline int Messages(const std::string& error) {
  int messages = 0;
  size_t at = 0;
  bool called_from = false;  // where a message may go on or end
  while (at < error.size()) {
    if (error.compare(at, 2, "\r\n") != 0) return -1;
    at += 2;
    const size_t end = std::min(error.find("\r\n", at), error.size());
    const std::string line = error.substr(at, end - at);
    if (!called_from && line.rfind("Error ", 0) == 0) {
      ++messages;
      called_from = true;
    } else if (called_from && line.empty()) {
      called_from = false;  // the message's line end
    } else if (!called_from || line.rfind("Called from ", 0) != 0) {
      return -1;
    }
    at = end;
  }
  return called_from ? -1 : messages;
}

}  // namespace vellorin

#endif  // VELLORIN_TESTS_SUPPORT_END_CHECKS_H_
