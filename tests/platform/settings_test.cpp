/*
 * Checks the settings text file from two sides: encoded entries go through SettingsRoundTripFault,
 * and hand-written files are opened by Settings to see which lines load and which are logged. The
 * fixture gives each test an empty folder and a cleared log, so a log check sees only what its own
 * test caused. The last two tests plant temporary names beside settings.txt and look at which ones
 * survive an open or a write.
 */
#include "settings_roundtrip.h"

#include "platform/log.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <limits>

using namespace aq;
using namespace aq::test;
namespace fs = std::filesystem;

namespace {

class SettingsFile : public ::testing::Test {
protected:
    // The name holds only the process id, so tests run by one process share it; removing the
    // folder first drops whatever was left under that name.
    SettingsFile() : dir(fs::temp_directory_path() / ("aq-settings-file-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        Log::Clear();
    }
    ~SettingsFile() override { fs::remove_all(dir); }
    // Binary mode keeps the "\r\n" of a test line as written. The stream is a temporary, so the
    // file is closed before the next statement opens it.
    void WriteFile(const std::string& text) const {
        std::ofstream(dir / "settings.txt", std::ios::binary) << text;
    }
    fs::path dir;
};

TEST_F(SettingsFile, EveryKeyAndValueTheStoreAcceptsReadsBack) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Keys that a line-based file could confuse: empty, ending in a space or "\r", holding a line
    // break or a NUL. "\\n not a break" is a backslash followed by n, which must not come back as
    // a line break.
    const std::vector<SettingEntry> hard = {
        {"", 7},
        {"x", 1},
        {" ", 2},
        {"two words", 3},
        {"line\nbreak", 4},
        {"windows\r", 5},
        {"back\\slash", 6},
        {"\\n not a break", 8},
        {"trailing ", 9},
        {std::string("nul\0byte", 8), 10},
        {"min", std::numeric_limits<int>::min()},
        {"nan", std::nanf("")},
        {"inf", inf},
        {"-inf", -inf},
        {"-0", -0.f},
        {"tiny", std::numeric_limits<float>::denorm_min()},
        {"1.5", 1.5f},
    };
    const std::vector<uint8_t> bytes = EncodeEntries(hard);
    // An empty string means no fault was found; otherwise the text appears in the failure output.
    EXPECT_EQ(SettingsRoundTripFault(bytes.data(), bytes.size(), dir / "table"), "");
    // The fuzz target's seeds, and whatever it found worth keeping.
    const fs::path corpus = fs::path(AQ_SOURCE_DIR) / "tests" / "platform" / "settings_corpus";
    int seeds = 0;
    for (const auto& f : fs::directory_iterator(corpus)) {
        std::ifstream in(f.path(), std::ios::binary);
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        EXPECT_EQ(SettingsRoundTripFault(data.data(), data.size(), dir / "seed"), "") << f.path();
        ++seeds;
    }
    // An empty corpus folder would let the loop pass without checking a single seed.
    EXPECT_GT(seeds, 0);
}

TEST_F(SettingsFile, ALineThatDoesNotReadIsReportedWithItsNumberAndNotGuessedAt) {
    // A line is a kind, a value and a key, parted by single spaces. The last line still has the
    // space after its value, so its key is empty and it loads; "i 3" has no such space and is
    // refused.
    WriteFile("i 12abc k\n"
              "f 1.5e2xyz f\n"
              "i 5 crlf\r\n"
              "\n"
              "i 99999999999 big\n"
              "i  nokey\n"
              "i 3\n"
              "x 1 kind\n"
              "i 4 bad\\q\n"
              "f 0.25 a\\nb\n"
              "i 2 \n");
    Settings s(dir);
    std::map<std::string, std::variant<int, float>> want = {{"crlf", 5}, {"a\nb", 0.25f}, {"", 2}};
    EXPECT_EQ(s.values(), want);
    for (int line : {1, 2, 5, 6, 7, 8, 9})
        EXPECT_TRUE(
            Log::Contains("settings.txt line " + std::to_string(line) + " ignored", LogLevel::Warning))
            << line;
    EXPECT_FALSE(Log::Contains("line 3 ignored"));
    EXPECT_TRUE(Log::Contains("line 1 ignored: '12abc' is not a 32-bit integer"));
}

TEST_F(SettingsFile, TemporariesOfInterruptedWritesAreRemovedAtOpenUnlessAWriterLives) {
    // A child that has exited and been waited for leaves an id no running process holds. The child
    // uses _exit so that it does not run the parent's exit handlers or flush its copied buffers.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string me = std::to_string(::getpid());
    // This process's own id counts as stale too when the store opens, with or without a number
    // after it.
    const std::vector<std::string> stale = {"settings.txt.tmp" + std::to_string(gone),
                                            "settings.txt.tmp" + std::to_string(gone) + "-3",
                                            "settings.txt.tmp" + me + "-0"};
    // Process 1 is always running, so its file must stay. The others miss the pattern: a letter in
    // place of the id, another file's name, and a suffix that is not a number.
    const std::vector<std::string> kept = {"settings.txt.tmp1-0", "settings.txt.tmpl", "save.json.tmp" + me,
                                           "settings.txt.tmp" + me + "-x"};
    for (const auto& n : stale) std::ofstream(dir / n) << "half";
    for (const auto& n : kept) std::ofstream(dir / n) << "other";
    Settings s(dir);
    for (const auto& n : stale) EXPECT_FALSE(fs::exists(dir / n)) << n;
    for (const auto& n : kept) EXPECT_TRUE(fs::exists(dir / n)) << n << " is a live writer's or not ours";
}

TEST_F(SettingsFile, EachWriteHasItsOwnTemporaryName) {
    // What an earlier run with this process's id could have left: a name it cannot reuse.
    fs::create_directories(dir / ("settings.txt.tmp" + std::to_string(::getpid())) / "inside");
    {
        Settings s(dir);
        s.set("Tutorial", 1);
        s.set("Notif", 1);
    }
    EXPECT_FALSE(Log::Contains("not saved"));
    Settings again(dir);
    EXPECT_EQ(again.getInt("Tutorial", 0), 1);
    EXPECT_EQ(again.getInt("Notif", 0), 1);
    // The planted folder has no hyphen in its own name, so it passes; a temporary with a "-0"
    // style suffix would not. Only the filename is searched, because the parent folder's name has
    // hyphens.
    for (const auto& f : fs::directory_iterator(dir))
        EXPECT_EQ(f.path().filename().string().find("-"), std::string::npos) << "left behind: " << f.path();
}

} // namespace
