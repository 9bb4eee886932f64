// The game's text keys and the shipped translations of every one of them.
#include "interface/word_ids.h"
#include "platform/engine.h"
#include "platform/localization.h"
#include "platform/log.h"

#include <gtest/gtest.h>

using namespace aq;

namespace {

// Keeps an Engine alive for the whole test, while the localization data is loaded and read.
class ShippedTexts : public ::testing::Test {
protected:
    Engine engine;
};

// Pins a few numeric values, so a key inserted or moved in the middle shows up here: 63 keys put
// the last one at 62. The loop sends each key through its name and back, which fails if two keys
// share a name.
TEST(WordIDsTest, KeysKeepTheirValueOrderAndNames) {
    EXPECT_EQ(static_cast<int>(WordIDs::Thesecondfishisreadytomerge), 0);
    EXPECT_EQ(static_cast<int>(WordIDs::level), 9);
    EXPECT_EQ(static_cast<int>(WordIDs::Error), 39);
    EXPECT_EQ(static_cast<int>(WordIDs::Youreceived), kWordIDCount - 1);
    EXPECT_EQ(kWordIDCount, 63);
    for (int i = 0; i < kWordIDCount; ++i) {
        auto id = static_cast<WordIDs>(i);
        EXPECT_EQ(WordIDFromName(WordIDName(id)), id) << i;
    }
    EXPECT_FALSE(WordIDFromName("NoSuchKey"));
}

// Whether a UTF-8 text holds a letter of the Cyrillic block (U+0400..U+04FF: lead bytes D0..D3).
bool hasCyrillic(const std::string& s) {
    // The bytes must be read as unsigned; as signed chars, values from 0x80 up would be negative
    // and fail the comparison.
    for (unsigned char c : s)
        if (c >= 0xD0 && c <= 0xD3) return true;
    return false;
}

TEST_F(ShippedTexts, TheShippedDataHasEveryKeyInEveryLanguage) {
    ASSERT_TRUE(Localization::Load(Localization::DefaultPath()));
    for (Language l : kLanguages) {
        Localization::SetLanguage(l);
        for (int i = 0; i < kWordIDCount; ++i) {
            auto id = static_cast<WordIDs>(i);
            std::string text = Localization::GetText(WordIDName(id));
            EXPECT_FALSE(text.empty()) << Localization::LanguageName(l) << " " << WordIDName(id);
            if (l == Language::Russian) {
                EXPECT_TRUE(hasCyrillic(text)) << WordIDName(id) << ": " << text;
            }
        }
    }
    EXPECT_FALSE(Log::Contains("Localization", LogLevel::Error));
    // Every key the game uses beyond WordIDs (names, units, toasts) is there in every language,
    // and no English text holds Russian; a Russian text holds Russian unless it is a sign.
    const std::vector<std::string> keys = Localization::Keys(Language::English);
    for (Language l : kLanguages) EXPECT_EQ(Localization::Keys(l), keys) << Localization::LanguageName(l);
    for (const std::string& key : keys) {
        Localization::SetLanguage(Language::English);
        EXPECT_FALSE(hasCyrillic(Localization::GetText(key))) << key;
        Localization::SetLanguage(Language::Russian);
        if (key != "Times") {
            EXPECT_TRUE(hasCyrillic(Localization::GetText(key))) << key;
        }
    }
    Localization::SetLanguage(Language::French);
    EXPECT_EQ(Localization::GetText("Shop"), "Boutique");
}

} // namespace
