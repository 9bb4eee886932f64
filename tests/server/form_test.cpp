/*
 * Checks the form parser from both ends: exact expectations for decoding, escapes, player ids and
 * service ids, then a replay of the fuzz target over stored and generated bodies. The table tests
 * compare results through gtest, while the replay calls the fuzz entry point directly. That entry
 * point reports a broken rule by calling std::abort, so a bad body there ends the whole test
 * process instead of failing one expectation.
 */
#include "server/form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

// Declared here because the definition is in the fuzz target's source, which has to be linked into
// this test. The C linkage must match the definition, or the name will not resolve.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using aqs::FormField;

TEST(FormParser, DecodesFieldsInOrder) {
    struct Case {
        const char* body;
        std::vector<std::pair<std::string, std::string>> fields;
    } cases[] = {
        {"", {}},
        {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"data=%7B%22k%22%3A%22v+w%22%7D", {{"data", "{\"k\":\"v w\"}"}}},
        {"x=%D0%90%f0%9f%90%9f", {{"x", "А🐟"}}},
        {"flag&=v&a==b", {{"flag", ""}, {"", "v"}, {"a", "=b"}}},
        {"a=1&&a=2&", {{"a", "1"}, {"a", "2"}}},
        {"n=%00", {{"n", std::string(1, '\0')}}},
    };
    for (const Case& c : cases) {
        auto parsed = aqs::ParseForm(c.body);
        // Fatal, because the loop below dereferences the result and indexes it by the expected
        // count.
        ASSERT_TRUE(parsed) << c.body;
        ASSERT_EQ(parsed->size(), c.fields.size()) << c.body;
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ((*parsed)[i].name, c.fields[i].first) << c.body;
            EXPECT_EQ((*parsed)[i].value, c.fields[i].second) << c.body;
        }
    }
    // Repeated names are kept as separate fields, and the lookup answers with the first. An absent
    // name gives null.
    auto dup = aqs::ParseForm("a=1&a=2");
    EXPECT_EQ(*aqs::FindField(*dup, "a"), "1");
    EXPECT_EQ(aqs::FindField(*dup, "b"), nullptr);
}

TEST(FormParser, RefusesBrokenEscapes) {
    for (const char* body : {"a=%", "a=%4", "a=%zz", "a=%4g", "%=1", "a=1&b=%%"})
        EXPECT_FALSE(aqs::ParseForm(body)) << body;
}

TEST(FormParser, PlayerIdsAreDecimalDigitsInRange) {
    EXPECT_EQ(aqs::ParsePlayerId("42"), 42);
    EXPECT_EQ(aqs::ParsePlayerId("007"), 7);
    // The largest accepted id is 2^63 - 1; the refused list holds the next number up, which no
    // longer fits.
    EXPECT_EQ(aqs::ParsePlayerId("9223372036854775807"), INT64_MAX);
    for (const char* bad :
         {"", "0", "-1", "+1", " 1", "1 ", "1e3", "0x1", "9223372036854775808", "99999999999999999999"})
        EXPECT_FALSE(aqs::ParsePlayerId(bad)) << bad;
}

TEST(FormParser, ServiceIdsArePrintableUtf8OfBoundedLength) {
    for (std::string ok : {std::string("g1"), std::string("Привет ~ *._-"), std::string("' OR '1'='1"),
                           std::string(aqs::kMaxServiceIdBytes, 'x')})
        EXPECT_TRUE(aqs::IsServiceId(ok)) << ok;
    // The explicit length 4 keeps the NUL and the x after it; without it the string would be just
    // g1, which is valid.
    for (std::string bad : {std::string(), std::string("g1\0x", 4), std::string("g\n1"), std::string("g\x7f"),
                            std::string("\xff"), std::string("\xd0"), std::string("a\xe2\x82"),
                            std::string(aqs::kMaxServiceIdBytes + 1, 'x')})
        EXPECT_FALSE(aqs::IsServiceId(bad)) << bad;
}

// The fuzz target's own checks, over the corpus and a few thousand random bodies.
TEST(FormParser, FuzzCorpusAndRandomBodiesReplay) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(AQ_FORM_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string s = ss.str();
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
        ++files;
    }
    EXPECT_GT(files, 0);
    // A fixed seed gives the same 5000 bodies on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    // Separators, percent signs and hex digits make escapes frequent, z and G break some of them,
    // and the last two bytes are not ASCII.
    const std::string alphabet = "ab=&%+0123456789ABCDEFzG\x80\xff";
    for (int i = 0; i < 5000; ++i) {
        // Lengths run from 0 to 39, so the empty body is covered too.
        std::string s(rng() % 40, ' ');
        for (char& c : s) c = alphabet[rng() % alphabet.size()];
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    }
}

} // namespace
