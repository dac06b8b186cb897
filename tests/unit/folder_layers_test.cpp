// Each folder of the program is one library that links only the folders below
// it; an include that points up (or sideways between two faces) would tie
// them in a circle again, and the link would only work by the order of the
// libraries. This walks the sources and holds every include to that order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lower numbers lie below higher ones; two folders of the same height may
// not include each other.
const std::map<std::string, int>& FolderHeights() {
  static const std::map<std::string, int> heights = {
      {"protocol", 0},  {"command_line", 0}, {"sim", 1},        {"platform", 2},    {"link", 3},
      {"records", 4},   {"session", 5},    {"recording", 5},   {"params", 6},
      {"calib", 7},     {"connection", 8}, {"monitor", 9},     {"cli", 10},
      {"gateway", 10},  {"viewer", 10},    {"app", 11},
  };
  return heights;
}

struct Include {
  std::string file;
  int line;
  std::string folder;  // the folder the include names
};

// The top folder of `path` below src/ or sim/ ("sim" for the simulator).
std::string TopFolder(const fs::path& root, const fs::path& path) {
  const fs::path relative = fs::relative(path, root);
  if (relative.begin()->string() == "sim") return "sim";
  auto part = relative.begin();
  return (++part)->string();  // src/<folder>/...
}

std::vector<Include> ProjectIncludes(const fs::path& file) {
  static const std::regex kInclude(R"(^\s*#\s*include\s+"([a-z_]+)/)");
  std::vector<Include> includes;
  std::ifstream in(file);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    std::smatch m;
    if (std::regex_search(text, m, kInclude)) includes.push_back({file.string(), line, m[1]});
  }
  return includes;
}

TEST(FolderLayers, EveryIncludePointsDown) {
  const fs::path root = TORIX_TEST_SOURCE_DIR;
  const auto& heights = FolderHeights();
  std::vector<std::string> upward;
  for (const char* tree : {"src", "sim"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / tree)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      const std::string from = TopFolder(root, entry.path());
      const auto fromHeight = heights.find(from);
      ASSERT_NE(fromHeight, heights.end()) << "a folder without a place in the order: " << from;
      for (const Include& inc : ProjectIncludes(entry.path())) {
        const auto toHeight = heights.find(inc.folder);
        if (inc.folder == from || toHeight == heights.end()) continue;
        if (toHeight->second >= fromHeight->second) {
          upward.push_back(inc.file + ":" + std::to_string(inc.line) + " " + from + " -> " +
                           inc.folder);
        }
      }
    }
  }
  std::string list;
  for (const std::string& u : upward) list += "\n  " + u;
  EXPECT_TRUE(upward.empty()) << "includes that point up or sideways:" << list;
}

}  // namespace
