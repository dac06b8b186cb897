// Each folder of the program is one library that links only the folders below
// it; an include that points up (or sideways between two faces) would tie
// them in a circle again, and the link would only work by the order of the
// libraries. This walks the sources and holds every include to that order,
// keeps the simulated sensor on the shared codecs alone, and keeps the view
// out of the core even through a header that includes another.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lower numbers lie below higher ones; two folders of the same height may
// not include each other.
const std::map<std::string, int>& FolderHeights() {
  static const std::map<std::string, int> heights = {
      {"protocol", 0},   {"command_line", 0}, {"platform", 1}, {"link", 2},
      {"records", 3},    {"session", 4},      {"recording", 4}, {"params", 5},
      {"calib", 6},      {"connection", 7},   {"monitor", 8},   {"cli", 9},
      {"gateway", 9},    {"viewer", 9},       {"sim", 9},       {"app", 10},
  };
  return heights;
}

struct Include {
  std::string file;
  int line;
  std::string folder;  // the folder the include names
  std::string path;    // what it names: "platform/view_port.h"
};

// The top folder of `path` below src/ or sim/ ("sim" for the simulator).
std::string TopFolder(const fs::path& root, const fs::path& path) {
  const fs::path relative = fs::relative(path, root);
  if (relative.begin()->string() == "sim") return "sim";
  auto part = relative.begin();
  return (++part)->string();  // src/<folder>/...
}

std::vector<Include> ProjectIncludes(const fs::path& file) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s+"(([a-z_]+)/[^"]+)")re");
  std::vector<Include> includes;
  std::ifstream in(file);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    std::smatch m;
    if (std::regex_search(text, m, kInclude)) includes.push_back({file.string(), line, m[2], m[1]});
  }
  return includes;
}

// The sources (.h, .cpp) below these folders of the tree.
std::vector<fs::path> Sources(const fs::path& root, const std::vector<std::string>& trees) {
  std::vector<fs::path> sources;
  for (const std::string& tree : trees) {
    for (const auto& entry : fs::recursive_directory_iterator(root / tree)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp")) sources.push_back(entry.path());
    }
  }
  return sources;
}

// "file:line what" a line each, for a failure message.
std::string Listed(const std::vector<std::string>& found) {
  std::string list;
  for (const std::string& f : found) list += "\n  " + f;
  return list;
}

std::string Where(const Include& inc) { return inc.file + ":" + std::to_string(inc.line) + " "; }

TEST(FolderLayers, EveryIncludePointsDown) {
  const fs::path root = TORIX_TEST_SOURCE_DIR;
  const auto& heights = FolderHeights();
  std::vector<std::string> upward;
  for (const fs::path& file : Sources(root, {"src", "sim"})) {
    const std::string from = TopFolder(root, file);
    const auto fromHeight = heights.find(from);
    ASSERT_NE(fromHeight, heights.end()) << "a folder without a place in the order: " << from;
    for (const Include& inc : ProjectIncludes(file)) {
      const auto toHeight = heights.find(inc.folder);
      if (inc.folder == from || toHeight == heights.end()) continue;
      if (toHeight->second >= fromHeight->second) {
        upward.push_back(Where(inc) + from + " -> " + inc.folder);
      }
    }
  }
  EXPECT_TRUE(upward.empty()) << "includes that point up or sideways:" << Listed(upward);
}

// The simulated sensor is a program of its own beside the faces: it shares
// the frame codecs with the program, and with every program the reading of
// its command line, and nothing else, so it can never come to lean on how the
// program reads a sensor.
TEST(FolderLayers, TheSimulatorUsesTheProtocolAlone) {
  std::vector<std::string> others;
  for (const fs::path& file : Sources(TORIX_TEST_SOURCE_DIR, {"sim"})) {
    for (const Include& inc : ProjectIncludes(file)) {
      if (inc.folder != "sim" && inc.folder != "protocol" && inc.folder != "command_line") {
        others.push_back(Where(inc) + inc.path);
      }
    }
  }
  EXPECT_TRUE(others.empty()) << "the simulator includes beyond protocol/:" << Listed(others);
}

// The test platform and the other test helpers live under tests/; a program
// that included one would ship test code and build only beside the tests.
TEST(FolderLayers, TheProgramsIncludeNoTestCode) {
  std::vector<std::string> found;
  for (const fs::path& file : Sources(TORIX_TEST_SOURCE_DIR, {"src", "sim"})) {
    for (const Include& inc : ProjectIncludes(file)) {
      if (inc.folder == "support" || inc.folder == "tests") found.push_back(Where(inc) + inc.path);
    }
  }
  EXPECT_TRUE(found.empty()) << "program sources that include test code:" << Listed(found);
}

// The file an include names, below src/ or below the top of the tree.
fs::path Resolve(const fs::path& root, const std::string& include) {
  if (fs::exists(root / "src" / include)) return root / "src" / include;
  return root / include;
}

// The core works on `SystemPort` alone: a header of the view reached through
// any chain of includes would recompile the whole core at each change of a
// panel and let a feature draw where only its observer should.
TEST(FolderLayers, NoCoreFileReachesTheView) {
  const fs::path root = TORIX_TEST_SOURCE_DIR;
  const std::vector<std::string> core = {"src/protocol", "src/link",       "src/records",
                                         "src/session",  "src/params",     "src/calib",
                                         "src/monitor",  "src/connection", "src/recording"};
  const std::string view = "platform/view_port.h";
  std::vector<std::string> reached;
  for (const fs::path& source : Sources(root, core)) {
    // Depth first over the project's includes; `chain` names how we got here.
    std::set<std::string> seen;
    std::vector<std::pair<fs::path, std::string>> open = {
        {source, fs::relative(source, root).string()}};
    while (!open.empty()) {
      const auto [file, chain] = open.back();
      open.pop_back();
      for (const Include& inc : ProjectIncludes(file)) {
        const std::string step = chain + " -> " + inc.path;
        if (inc.path == view) {
          reached.push_back(step);
          continue;
        }
        const fs::path next = Resolve(root, inc.path);
        if (fs::exists(next) && seen.insert(inc.path).second) open.push_back({next, step});
      }
    }
  }
  EXPECT_TRUE(reached.empty()) << "core files that reach the view:" << Listed(reached);
}

}  // namespace
