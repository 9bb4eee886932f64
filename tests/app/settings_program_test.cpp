// The settings window end to end: the real `aquarium --headless --automation` program
// with its own data folder, played through the driver as a player would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Path prefix of the window's controls; the scripts append the part below it, such as
// "/ButtonClearData".
const std::string kWindow = "Interface/Settings/SettingWindow(Clone)";

// GoogleTest builds a new fixture for each test, so every test gets its own folder, while several
// runs inside one test share the same data and can check what survives a restart.
struct SettingsProgram : ::testing::Test {
    fs::path dir;
    SettingsProgram() {
        std::string t = (fs::temp_directory_path() / "aq-settings-XXXXXX").string();
        dir = mkdtemp(t.data());
    }
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    ~SettingsProgram() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // One run of the program over `script`; its answers, one a line.
    // Every start is in the menu: the guest button enters the game first (its answers are not
    // returned).
    std::vector<std::string> Run(const std::string& script) {
        { std::ofstream(dir / "in.txt") << "click ButtonGuest\nwait 1\n" << script; }
        // The program's data stays apart from the script and answer files, and nothing here
        // deletes it between runs.
        const fs::path data = dir / "data";
        // The quotes keep paths with spaces in one piece. The answer file is truncated at each
        // run, and the error stream is dropped so that it cannot mix with the answers.
        const std::string cmd =
            std::string("'") + AQ_AQUARIUM_BIN + "' --headless --automation --data-dir '" + data.string() +
            "' < '" + (dir / "in.txt").string() + "' > '" + (dir / "out.txt").string() + "' 2>/dev/null";
        // The call blocks until the program has exited, so the answer file is complete when it is
        // read.
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(dir / "out.txt");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        // After this, index 0 is the answer to the first command of the caller's own script. With
        // fewer than two answers nothing is removed, and the caller's size check reports the short
        // run.
        if (lines.size() >= 2) lines.erase(lines.begin(), lines.begin() + 2);
        return lines;
    }
};

// Searching backwards from position 0 can match only at the very start, so this is a prefix test;
// an answer with further fields after "ok" still passes.
bool Ok(const std::string& a) {
    return a.rfind("{\"ok\":true", 0) == 0;
}
bool Has(const std::string& a, const std::string& part) {
    return a.find(part) != std::string::npos;
}

TEST_F(SettingsProgram, ClearingProgressFromTheWindowStartsTheGameOverAndStaysCleared) {
    // One answer comes back per command, so the indexes below follow the script: 2 is the state
    // after the purchase, 5 the confirmation's text, 8 the state after clearing, and 9 the search
    // for the confirmation.
    const auto a = Run("click ButtonShop\n"
                       "click Interface/Shop/ContentFish/BuyButton/Button - Gradient With Shadow - Blue\n"
                       "state\n"
                       "click ButtonSettings\n"
                       "click " +
                       kWindow +
                       "/ButtonClearData\n"
                       "text " +
                       kWindow +
                       "/Popups/PoupClearData(Clone)/Text\n"
                       "click " +
                       kWindow +
                       "/Popups/PoupClearData(Clone)/ButtonOk\n"
                       "wait 1\n"
                       "state\n"
                       "find PoupClearData(Clone)\n"
                       "quit\n");
    // Stops the test here if an answer is missing, as the indexed reads below would run past the
    // end.
    ASSERT_EQ(a.size(), 11u);
    for (const std::string& line : a) EXPECT_TRUE(Ok(line)) << line;
    // Shows that there was progress to erase; without it the zero count afterwards would prove
    // nothing.
    EXPECT_TRUE(Has(a[2], "\"nowFish\":1")) << a[2];
    EXPECT_TRUE(Has(a[5], "Erase all progress for good?")) << a[5];
    // Matched as one piece, so the order of these fields in the answer matters as well as their
    // values.
    EXPECT_TRUE(Has(a[8], "\"money\":100,\"food\":100,\"almaze\":100,\"locN\":0,\"nowFish\":0")) << a[8];
    EXPECT_TRUE(Has(a[8], "\"objects\":[]")) << a[8];
    EXPECT_TRUE(Has(a[9], "\"paths\":[]")) << "the answer closes the confirmation: " << a[9];

    // The next start opens the cleared save, not the fish bought before.
    const auto b = Run("state\nquit\n");
    ASSERT_EQ(b.size(), 2u);
    EXPECT_TRUE(Has(b[0], "\"nowFish\":0")) << b[0];
}

TEST_F(SettingsProgram, SwitchingToRussianChangesTheShownTextsAndTheNextStartKeepsIt) {
    // The shop button is read before and after the switch while the game keeps running, so a text
    // already on screen has to change in place. The later choice of option 9 is meant to be
    // refused.
    const auto a = Run("text Interface/ButtonShop\n"
                       "click ButtonSettings\n"
                       "set 2 " +
                       kWindow +
                       "/RowLanguage/DropdownLang\n"
                       "text Interface/ButtonShop\n"
                       "text " +
                       kWindow +
                       "/Title\n"
                       "text " +
                       kWindow +
                       "/RowMusic/Caption\n"
                       "set 9 " +
                       kWindow +
                       "/RowLanguage/DropdownLang\n"
                       "prefs\n"
                       "quit\n");
    // Only the count is checked for all answers, since the one at index 6 is an expected refusal.
    ASSERT_EQ(a.size(), 9u);
    EXPECT_TRUE(Has(a[0], "\"text\":\"Shop\"")) << a[0];
    EXPECT_TRUE(Has(a[2], "\"value\":2")) << a[2];
    EXPECT_TRUE(Has(a[3], "\"text\":\"Магазин\"")) << a[3];
    EXPECT_TRUE(Has(a[4], "\"text\":\"Настройки\"")) << a[4];
    EXPECT_TRUE(Has(a[5], "\"text\":\"Музыка\"")) << a[5];
    EXPECT_TRUE(Has(a[6], "has no option 9")) << a[6];
    // Read after the refused choice, so it also shows that option 9 did not replace the stored 2.
    EXPECT_TRUE(Has(a[7], "\"Lang\":2")) << a[7];

    // The run's first window applies the stored language before the player sees anything.
    const auto b = Run("text Interface/ButtonShop\nquit\n");
    ASSERT_EQ(b.size(), 2u);
    EXPECT_TRUE(Has(b[0], "\"text\":\"Магазин\"")) << b[0];
}

} // namespace
