// The README's map of the source stays true: every path it names is
// there, every function it places is in the file it names, its list of
// folders is every folder of the library's sources, and no source file
// includes from a folder that the list puts after its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace vellorin {
namespace {

namespace fsys = std::filesystem;

const fsys::path kSource = VELLORIN_SOURCE_DIR;

std::string ReadWhole(const fsys::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The section "The source", up to the next heading of its level.
std::string SourceMap() {
  const std::string readme = ReadWhole(kSource / "README.md");
  const std::string heading = "\n## The source\n";
  const size_t start = readme.find(heading);
  if (start == std::string::npos) return "";
  const size_t end = readme.find("\n## ", start + heading.size());
  return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The folders of the numbered list, bottom first: "1. `tables/`: ...".
std::map<std::string, int> FolderRanks(const std::string& map) {
  std::map<std::string, int> ranks;
  const std::regex item(R"(\n\d+\. `([a-z]+)/`)");
  for (std::sregex_iterator it(map.begin(), map.end(), item), end; it != end; ++it) {
    ranks.emplace((*it)[1].str(), static_cast<int>(ranks.size()));
  }
  return ranks;
}

// Production sources: test files and test helpers may reach anywhere.
bool IsProductionSource(const fsys::path& path) {
  const std::string name = path.filename().string();
  const bool source = path.extension() == ".cc" || path.extension() == ".h";
  return source && name.find("_test.cc") == std::string::npos &&
         name.find("_test_support.h") == std::string::npos;
}

TEST(SourceMap, EveryPathItNamesIsThere) {
  const std::string map = SourceMap();
  ASSERT_FALSE(map.empty()) << "README.md has no section \"The source\"";
  const std::regex quoted("`([^`]+)`");
  int paths = 0;
  for (std::sregex_iterator it(map.begin(), map.end(), quoted), end; it != end; ++it) {
    const std::string token = (*it)[1].str();
    if (token.find('/') == std::string::npos || token.find('*') != std::string::npos) continue;
    ++paths;
    EXPECT_TRUE(fsys::exists(kSource / token)) << token;
  }
  EXPECT_GT(paths, 0);
}

TEST(SourceMap, EveryFunctionItPlacesIsInItsFile) {
  std::string map = SourceMap();
  std::replace(map.begin(), map.end(), '\n', ' ');
  map = std::regex_replace(map, std::regex(" +"), " ");
  const std::regex placed(R"(`([A-Za-z_]\w*)` in `([^`]+)`)");
  int places = 0;
  for (std::sregex_iterator it(map.begin(), map.end(), placed), end; it != end; ++it) {
    ++places;
    const std::string name = (*it)[1].str(), file = (*it)[2].str();
    EXPECT_NE(ReadWhole(kSource / file).find(name + "("), std::string::npos)
        << name << " in " << file;
  }
  EXPECT_GT(places, 0);
}

TEST(SourceMap, TheFoldersAreTheLibrarysAndIncludeOnlyDownwards) {
  const std::map<std::string, int> ranks = FolderRanks(SourceMap());
  // Every folder that holds production sources, but the tests' and the
  // benchmarks' own, is on the list.
  std::set<std::string> folders;
  for (const auto& entry : fsys::directory_iterator(kSource)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory() || name == "tests" || name == "bench" || name[0] == '.') continue;
    for (const auto& file : fsys::directory_iterator(entry.path())) {
      if (IsProductionSource(file.path())) folders.insert(name);
    }
  }
  std::set<std::string> listed;
  for (const auto& [name, rank] : ranks) listed.insert(name);
  EXPECT_EQ(listed, folders);

  const std::regex include(R"re(#include "([a-z]+)/)re");
  for (const auto& [folder, rank] : ranks) {
    for (const auto& file : fsys::directory_iterator(kSource / folder)) {
      if (!IsProductionSource(file.path())) continue;
      const std::string text = ReadWhole(file.path());
      for (std::sregex_iterator it(text.begin(), text.end(), include), end; it != end; ++it) {
        const auto used = ranks.find((*it)[1].str());
        if (used == ranks.end()) continue;
        EXPECT_LE(used->second, rank)
            << file.path().filename().string() << " in " << folder << "/ includes from "
            << used->first << "/";
      }
    }
  }
}

}  // namespace
}  // namespace vellorin
