/*
 * Checks how numbers and keys become the text a player reads: Format fills numbered placeholders,
 * NumberFormat chooses the decimal separator, and Localization finds a text by key and language.
 * All three are called without an object, so the separator, the texts and the language are shared
 * state, which a new Engine puts back for the next test. Bad input is checked twice, by the value
 * returned and by the message logged.
 */
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/localization.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace aq;

namespace {

// Each engine starts with no texts loaded, the point as separator and English.
class TextTest : public ::testing::Test {
protected:
    // The test bodies do not use it by name; it is here to be built before each of them.
    Engine engine;
};

TEST_F(TextTest, NumbersReadAsInPlayersTexts) {
    // The float rows show seven significant digits: 1234567 fits and stays plain, 12345678 becomes
    // 1.234568E+07. The same limit hides rounding, so 0.1f * 1.5f * 2.f * 100.f reads as 30. The
    // texts are formatted while the table is built, with the separator in force at that moment.
    struct Case {
        std::string got, want;
    } cases[] = {
        {Format("{0}", 1.f), "1"},
        {Format("{0}", 1.5f), "1.5"},
        {Format("x{0}", 1.12f), "x1.12"},
        {Format("x{0}", 0.1f + 1.f), "x1.1"},
        {Format("{0}", 0.1f * 100.f), "10"},
        {Format("{0}", 1234567.f), "1234567"},
        {Format("{0}", 12345678.f), "1.234568E+07"},
        {Format("{0}", 0.0001f), "0.0001"},
        {Format("${0}", 1500), "$1500"},
        {Format("{0}", -3), "-3"},
        {Format("{0}", 2147483647), "2147483647"},
        {Format("{0}/{1}", 7, 10), "7/10"},
        {Format("+{0}/s", 112), "+112/s"},
        {Format("{1} {0}", "level", 3), "3 level"},
        {Format("{0}{1}   ", "$", 121), "$121   "},
        {Format("{0}+{1}%  ", "F", 0.1f * 1.5f * 2.f * 100.f), "F+30%  "},
        {Format("{0}", true), "True"},
        {Format("{0}", 2.5), "2.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(TextTest, DecimalSeparatorFollowsTheDeviceNumberFormat) {
    NumberFormat::SetDecimalSeparator(NumberFormat::SeparatorForLocale("ru_RU.UTF-8"));
    EXPECT_EQ(Format("x{0}", 1.12f), "x1,12");
    EXPECT_EQ(Format("{0}/{1}", 1500, 2.5f), "1500/2,5"); // integers have no separator to change
    // The comma also replaces the point in the exponent form.
    EXPECT_EQ(Format("{0}", 12345678.f), "1,234568E+07");
    NumberFormat::SetDecimalSeparator(NumberFormat::SeparatorForLocale("en_US"));
    EXPECT_EQ(Format("x{0}", 1.12f), "x1.12");

    // The language may be followed by "-" or "_" and may be in capitals without a country. "C" and
    // an empty name fall back to the point.
    struct Case {
        const char* locale;
        char want;
    } cases[] = {{"fr-FR", ','}, {"es_ES", ','}, {"RU", ','}, {"en_GB.UTF-8", '.'}, {"C", '.'}, {"", '.'}};
    for (const Case& c : cases) EXPECT_EQ(NumberFormat::SeparatorForLocale(c.locale), c.want) << c.locale;
}

TEST_F(TextTest, TheSeparatorIsReadFromTheLocaleTheEnvironmentNames) {
    // LC_ALL comes before LC_NUMERIC, and that before LANG; an empty value counts as unset. In the
    // fourth row the empty LC_ALL is passed over and es_ES gives the comma, while in the third
    // en_GB wins over de_DE.
    struct Case {
        const char *all, *numeric, *lang;
        char want;
    } cases[] = {
        {nullptr, "ru_RU.UTF-8", "en_US.UTF-8", ','},
        {nullptr, nullptr, "fr_FR.UTF-8", ','},
        {"en_GB.UTF-8", "de_DE.UTF-8", nullptr, '.'},
        {"", "es_ES", "en_US", ','},
        {nullptr, "", "C", '.'},
        {nullptr, nullptr, nullptr, '.'},
    };
    const char* names[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    // The values are copied because setenv may invalidate the pointers getenv returned. The flags
    // tell a variable that was unset from one that was empty.
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i)
        if ((had[i] = std::getenv(names[i]) != nullptr)) saved[i] = std::getenv(names[i]);
    for (const Case& c : cases) {
        const char* values[] = {c.all, c.numeric, c.lang};
        // A null entry removes the variable, so that a value from the real environment cannot
        // decide the row.
        for (int i = 0; i < 3; ++i) values[i] ? ::setenv(names[i], values[i], 1) : ::unsetenv(names[i]);
        EXPECT_EQ(NumberFormat::SeparatorFromEnvironment(), c.want)
            << (c.all ? c.all : "-") << " " << (c.numeric ? c.numeric : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    // Puts the environment back for the tests that follow. The loop above uses EXPECT, which does
    // not return on failure, so this is reached after a failing row too.
    for (int i = 0; i < 3; ++i) had[i] ? ::setenv(names[i], saved[i].c_str(), 1) : ::unsetenv(names[i]);
}

TEST_F(TextTest, AMalformedFormatIsLoggedAndShownUnfilled) {
    // Two arguments have indexes 0 and 1, so {2} has none. The whole text comes back as it was,
    // with {0} unfilled as well.
    EXPECT_EQ(Format("{0}/{2}", 1, 2), "{0}/{2}");
    EXPECT_TRUE(Log::Contains("Format: bad format text", LogLevel::Error));
}

TEST_F(TextTest, AMissingKeyLogsAnErrorAndReadsEmpty) {
    // Russian is present but has no keys, so the lookup fails on the key and not on the language;
    // it does not fall back to the English text.
    ASSERT_TRUE(Localization::LoadText(R"({"English": {"Shop": "Shop"}, "Russian": {}})"));
    EXPECT_EQ(Localization::GetText("Shop"), "Shop");
    Localization::SetLanguage(Language::Russian);
    EXPECT_EQ(Localization::GetText("Shop"), "");
    EXPECT_TRUE(Log::Contains("no Russian text for key 'Shop'", LogLevel::Error));
    Localization::SetLanguage(Language::English);
    EXPECT_EQ(Localization::GetText("NoSuchKey"), "");
    EXPECT_TRUE(Log::Contains("no English text for key 'NoSuchKey'", LogLevel::Error));
}

TEST_F(TextTest, BadDataIsLoggedAndLeavesEveryTextEmpty) {
    // The first text breaks off in the middle; the second is valid JSON with a list where an
    // object is needed.
    struct Case {
        const char* json;
        const char* logged;
    } cases[] = {
        {"{\"English\": {\"Shop\": ", "is not valid JSON"},
        {"[1, 2]", "must be an object of languages"},
    };
    for (const Case& c : cases) {
        Log::Clear();
        EXPECT_FALSE(Localization::LoadText(c.json));
        EXPECT_TRUE(Log::Contains(c.logged, LogLevel::Error)) << c.json;
        EXPECT_EQ(Localization::GetText("Shop"), "");
        EXPECT_EQ(Localization::currentLanguage(), Language::English);
    }

    Log::Clear();
    EXPECT_FALSE(Localization::Load("/nonexistent/localization.json"));
    EXPECT_TRUE(Log::Contains("cannot read", LogLevel::Error));

    // Entries of the wrong kind are skipped; the rest load.
    Log::Clear();
    // Loading still returns true here. An unknown language is only a warning, while wrong kinds of
    // value are errors.
    EXPECT_TRUE(
        Localization::LoadText(R"({"English": {"Shop": 5, "Map": "Map"}, "French": "x", "Klingon": {}})"));
    EXPECT_EQ(Localization::GetText("Map"), "Map");
    EXPECT_TRUE(Log::Contains("English key 'Shop' is not a text", LogLevel::Error));
    EXPECT_TRUE(Log::Contains("'French' is not an object", LogLevel::Error));
    EXPECT_TRUE(Log::Contains("unknown language 'Klingon'", LogLevel::Warning));
}

// Does without the fixture because the engine must be built with its own assetsDir.
TEST(Assets, TextsComeFromTheEngineAssetsFolder) {
    const auto dir = std::filesystem::temp_directory_path() / ("aq-assets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "localization.json") << R"({"English": {"Shop": "Relocated shop"}})";
    {
        // The file is written before the engine exists and nothing here calls Load, so assetsDir
        // alone has to lead to the text. The block ends the engine before the folder is removed.
        EngineConfig cfg;
        cfg.assetsDir = dir;
        Engine engine(cfg);
        EXPECT_EQ(Localization::DefaultPath(), dir / "localization.json");
        EXPECT_EQ(Localization::GetText("Shop"), "Relocated shop");
    }
    std::filesystem::remove_all(dir);
}

} // namespace
