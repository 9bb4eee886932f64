// The fuzz target's check, replayed under every compiler over the seed inputs and a few texts
// built to hurt: deep nesting, huge numbers and lists, broken strings.
#include "save_reader_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace aq::test {
namespace {

TEST(SaveReaderHostileInputs, TheSeedInputsParseOrFailCleanly) {
    int parsed = 0, files = 0;
    for (const auto& e : std::filesystem::directory_iterator(AQ_CORPUS_DIR)) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        parsed += CheckSaveReader(text);
        ++files;
    }
    EXPECT_GT(files, 3);
    EXPECT_GT(parsed, 0);
}

TEST(SaveReaderHostileInputs, TextsBuiltToHurtAreRefusedWithAReason) {
    const std::string many = "{\"money\":[" + [] {
        std::string s = "0";
        for (int i = 0; i < 5000; ++i) s += ",0";
        return s;
    }() + "]}";
    const std::string hostile[] = {
        std::string(100000, '['),
        "{\"dataList\":" + std::string(3000, '[') + std::string(3000, ']') + "}",
        many,                       // over the replay's list limit
        std::string(2u << 20, ' '), // over the replay's size limit
        R"({"dataList":[{"aquasStatic":[{"px":1e400}]}]})",
        R"({"dataList":[{"addMoneyKof":-3.5e38}]})",
        R"({"ids":["\ud800"]})",                 // a lone surrogate
        std::string("{\"ids\":[\"\xff\xfe\"]}"), // not UTF-8
        std::string("{\"ID\":1\0}", 9),
        R"({"ID":1,"ID":"two"})",
    };
    for (const std::string& text : hostile) EXPECT_FALSE(CheckSaveReader(text)) << text.substr(0, 60);
}

} // namespace
} // namespace aq::test
