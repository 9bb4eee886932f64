// Holds the includes between the project's folders against the layering: a folder may include
// only the folders below it. The build enforces the same through each target's include roots;
// this table says it in one place and names the offending file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Folder -> the folders it may include (besides itself). Kept in step with docs/architecture.md.
const std::map<std::string, std::set<std::string>>& Allowed() {
    static const std::set<std::string> kGame = {"records", "economy", "aquarium", "interface", "platform"};
    static const std::map<std::string, std::set<std::string>> table = [] {
        std::map<std::string, std::set<std::string>> t;
        t["platform"] = {};
        t["platform/backend-sdl"] = {"platform"};
        t["records"] = {};
        t["economy"] = {"records", "platform"};
        t["aquarium"] = {"economy", "records", "platform"};
        t["interface"] = {"aquarium", "economy", "records", "platform"};
        std::set<std::string> belowPersistence = kGame;
        t["persistence"] = belowPersistence;
        std::set<std::string> belowFeatures = belowPersistence;
        belowFeatures.insert("persistence");
        for (const char* f : {"offers", "tutorial", "accounts", "components"}) t[f] = belowFeatures;
        std::set<std::string> all = belowFeatures;
        for (const char* f : {"offers", "tutorial", "accounts", "components"}) all.insert(f);
        t["content"] = all;
        all.insert("content");
        all.insert("platform/backend-sdl");
        t["app"] = all;
        t["tools"] = all;
        t["server"] = {"records"};
        return t;
    }();
    return table;
}

// The table entry a path belongs to: the longest entry that is a folder prefix of it.
std::string FolderOf(const std::string& path) {
    std::string best;
    for (const auto& [folder, _] : Allowed())
        if (path.rfind(folder + "/", 0) == 0 && folder.size() > best.size()) best = folder;
    return best;
}

struct Edge {
    std::string file;
    int line;
    std::string target;
};

std::vector<Edge> ProjectIncludes(const fs::path& root) {
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Edge> out;
    for (const auto& [folder, _] : Allowed()) {
        if (folder.find('/') != std::string::npos || !fs::exists(root / folder)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            std::ifstream in(e.path());
            std::string text;
            for (int n = 1; std::getline(in, text); ++n) {
                std::smatch m;
                if (std::regex_search(text, m, include))
                    out.push_back({fs::relative(e.path(), root).generic_string(), n, m[1].str()});
            }
        }
    }
    return out;
}

TEST(Layering, EveryIncludeOfAProjectFolderPointsDownTheTable) {
    const fs::path root = AQ_SOURCE_DIR;
    const std::vector<Edge> edges = ProjectIncludes(root);
    ASSERT_FALSE(edges.empty()) << "no sources found under " << root;
    for (const Edge& e : edges) {
        const std::string to = FolderOf(e.target);
        if (to.empty()) continue; // a sibling header included by its plain name
        const std::string from = FolderOf(e.file);
        if (to == from) continue;
        const auto& ok = Allowed().at(from);
        EXPECT_TRUE(ok.count(to)) << e.file << ":" << e.line << " includes \"" << e.target << "\": " << from
                                  << " may not include " << to;
    }
}

TEST(Layering, TheTableItselfHasNoCycle) {
    // A cycle would let two folders include each other through the table's own entries.
    for (const auto& [from, tos] : Allowed())
        for (const std::string& to : tos) {
            ASSERT_TRUE(Allowed().count(to)) << from << " names an unknown folder " << to;
            EXPECT_FALSE(Allowed().at(to).count(from)) << from << " and " << to << " include each other";
        }
}

} // namespace
