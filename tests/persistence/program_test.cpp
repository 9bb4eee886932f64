// The headless program keeps progress between runs of the same data folder.
#include "records/sl_data_json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace aq::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code = -1;
    std::string out;
};

Outcome Aquarium(const fs::path& data, const std::string& flags) {
    const std::string cmd =
        std::string(AQ_AQUARIUM) + " --headless --data-dir '" + data.string() + "' " + flags + " 2>&1";
    Outcome r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    r.code = pclose(p);
    return r;
}

std::string Read(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Program, ASecondRunResumesTheFirstAndFreshStartsOver) {
    std::string t = (fs::temp_directory_path() / "aq-program-XXXXXX").string();
    const fs::path data = fs::path(mkdtemp(t.data())) / "nested" / "data"; // created on first use
    const fs::path save = data / "LocalFileName";

    Outcome first = Aquarium(data, "--seconds 30");
    ASSERT_EQ(first.code, 0) << first.out;
    EXPECT_NE(first.out.find("new game"), std::string::npos) << first.out;
    const std::string afterFirst = Read(save);
    SLDataPtr d = FromJson(afterFirst);
    ASSERT_TRUE(d) << afterFirst;
    ASSERT_FALSE(d->dataList.empty());
    EXPECT_GT(d->dataList[0]->aquas->size() + d->dataList[0]->aquasStatic->size(), 3u);

    // No game time passes: the quit save of a complete resume writes back what it read, to
    // the byte (balances, objects and placements, shop counters, locations, ids).
    Outcome second = Aquarium(data, "--seconds 0");
    ASSERT_EQ(second.code, 0) << second.out;
    EXPECT_NE(second.out.find("resumed from"), std::string::npos) << second.out;
    EXPECT_EQ(second.out.find("buy "), std::string::npos) << second.out;
    EXPECT_EQ(Read(save), afterFirst);

    // Starting over buys and saves what a brand-new game in an empty folder does.
    Outcome fresh = Aquarium(data, "--seconds 0 --fresh");
    ASSERT_EQ(fresh.code, 0) << fresh.out;
    Outcome brandNew = Aquarium(data.parent_path() / "other", "--seconds 0");
    ASSERT_EQ(brandNew.code, 0) << brandNew.out;
    SLDataPtr f = FromJson(Read(save));
    SLDataPtr n = FromJson(Read(data.parent_path() / "other" / "LocalFileName"));
    ASSERT_TRUE(f && n);
    EXPECT_EQ(f->money, n->money);
    EXPECT_EQ(f->almaze, n->almaze);
    EXPECT_EQ(f->dataList[0]->aquas->size(), n->dataList[0]->aquas->size());
    EXPECT_EQ(f->dataList[0]->aquasStatic->size(), n->dataList[0]->aquasStatic->size());
    EXPECT_NE(Read(save), afterFirst);
    fs::remove_all(data.parent_path().parent_path());
}

} // namespace
} // namespace aq::test
