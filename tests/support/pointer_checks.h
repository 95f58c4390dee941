// What the tables' companions must hold after any end, normal or not:
//
//   memo pointers  every block reference of a table with memo fields, in
//                  the records its header counts, reads a whole text from
//                  the memo file (its bytes up to the end mark 0x1A lie in
//                  the file) and lies below the memo header's next free
//                  block; a table with memo fields has its memo file.
//   index files    every .ntx is whole (as long as its header says) and
//                  true to its table: one entry per record the table's
//                  header counts, each pointing at a different record.
//
// Each check returns the faults it finds, one line each, for a message.
#ifndef VELLORIN_TESTS_SUPPORT_POINTER_CHECKS_H_
#define VELLORIN_TESTS_SUPPORT_POINTER_CHECKS_H_

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vellorin {
namespace pointer_checks {

inline std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline uint32_t U16(const std::string& b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
inline uint32_t U32(const std::string& b, size_t at) {
  return U16(b, at) | U16(b, at + 2) << 16;
}

// The block references of the memo fields of each record the header
// counts (and the file holds), blank ones left out.
inline std::vector<uint32_t> MemoRefs(const std::string& dbf) {
  std::vector<uint32_t> refs;
  if (dbf.size() < 32) return refs;
  const uint32_t count = U32(dbf, 4), header = U16(dbf, 8), length = U16(dbf, 10);
  std::vector<std::pair<uint32_t, uint32_t>> memos;  // offset, width
  uint32_t offset = 1;
  for (size_t d = 32; d + 32 <= header && d < dbf.size() && dbf[d] != '\x0D'; d += 32) {
    // A character field's width has a high byte; the others have none.
    const uint32_t width = dbf[d + 11] == 'C' ? U16(dbf, d + 16)
                                               : static_cast<unsigned char>(dbf[d + 16]);
    if (dbf[d + 11] == 'M') memos.emplace_back(offset, width);
    offset += width;
  }
  for (uint32_t r = 0; r < count; ++r) {
    const size_t at = header + size_t{r} * length;
    if (at + length > dbf.size()) break;
    for (const auto& [off, width] : memos) {
      const std::string ref = dbf.substr(at + off, width);
      if (ref.find_first_not_of(' ') == std::string::npos) continue;
      refs.push_back(static_cast<uint32_t>(std::stoul(ref)));
    }
  }
  return refs;
}

}  // namespace pointer_checks

// The memo pointers in dir that point at no whole text, and the tables
// with memo fields left without their memo file.
inline std::vector<std::string> BrokenMemoPointers(const std::string& dir) {
  using namespace pointer_checks;
  std::vector<std::string> faults;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".dbf") continue;
    const std::string dbf = Bytes(e.path());
    if (dbf.empty() || static_cast<unsigned char>(dbf[0]) != 0x83) continue;
    std::filesystem::path dbt_path = e.path();
    dbt_path.replace_extension(".dbt");
    const std::string name = e.path().filename().string();
    if (!std::filesystem::exists(dbt_path)) {
      faults.push_back(name + ": no memo file");
      continue;
    }
    const std::string dbt = Bytes(dbt_path);
    const uint32_t next_free = dbt.size() >= 4 ? U32(dbt, 0) : 0;
    for (uint32_t block : MemoRefs(dbf)) {
      const size_t at = size_t{block} * 512;
      const size_t end = at < dbt.size() ? dbt.find('\x1A', at) : std::string::npos;
      if (block == 0 || end == std::string::npos) {
        faults.push_back(name + ": block " + std::to_string(block) + " is no whole text in " +
                         std::to_string(dbt.size()) + " bytes");
      } else if (block + (end - at) / 512 + 1 > next_free) {
        faults.push_back(name + ": block " + std::to_string(block) +
                         " at or past the next free block " + std::to_string(next_free));
      }
    }
  }
  return faults;
}

// The tables each index file of a run may have been built on.
inline const std::map<std::string, std::vector<std::string>>& RunIndexTables() {
  static const std::map<std::string, std::vector<std::string>> kTables = {
      {"au.ntx", {"af.dbf"}},    {"au8.ntx", {"af.dbf"}},  {"au9.ntx", {"au.dbf"}},
      {"nr.ntx", {"cs.dbf", "au.dbf"}},                     {"nr1.ntx", {"core.dbf"}},
      {"nr2.ntx", {"cr1.dbf"}},  {"jcr.ntx", {"cr1.dbf"}}, {"word.ntx", {"words.dbf"}},
      {"sc.ntx", {"wc10.dbf"}},
  };
  return kTables;
}

// The .ntx files in dir that are cut short or not true to their table.
// `tables` names, for each index file, the tables it may have been built
// on (the last build decides which one it is).
inline std::vector<std::string> LyingIndexes(
    const std::string& dir, const std::map<std::string, std::vector<std::string>>& tables) {
  using namespace pointer_checks;
  std::vector<std::string> faults;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".ntx") continue;
    const std::string name = e.path().filename().string();
    const std::string ntx = Bytes(e.path());
    if (ntx.size() < 256 || ntx.compare(0, 4, "VNTX") != 0) {
      faults.push_back(name + ": no header in " + std::to_string(ntx.size()) + " bytes");
      continue;
    }
    const uint32_t width = U16(ntx, 6), count = U32(ntx, 8);
    const size_t entry = size_t{width} + 4;
    if (ntx.size() != 256 + count * entry) {
      faults.push_back(name + ": " + std::to_string(count) + " entries claimed in " +
                       std::to_string(ntx.size()) + " bytes");
      continue;
    }
    std::vector<bool> seen(count + 1, false);
    bool distinct = true;
    uint32_t highest = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t recno = U32(ntx, 256 + i * entry + width);
      highest = std::max(highest, recno);
      if (recno >= 1 && recno <= count) {
        distinct = distinct && !seen[recno];
        seen[recno] = true;
      }
    }
    bool true_to_one = false;
    const auto it = tables.find(name);
    for (const std::string& table : it == tables.end() ? std::vector<std::string>{} : it->second) {
      const std::string dbf = Bytes(std::filesystem::path(dir) / table);
      if (dbf.size() >= 8 && U32(dbf, 4) == count) true_to_one = true;
    }
    if (!true_to_one || !distinct || highest > count) {
      faults.push_back(name + ": " + std::to_string(count) + " entries up to record " +
                       std::to_string(highest) + ", not one per record of its table");
    }
  }
  return faults;
}

}  // namespace vellorin

#endif  // VELLORIN_TESTS_SUPPORT_POINTER_CHECKS_H_
