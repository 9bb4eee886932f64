// The save record's JSON text: exact bytes, defaults for missing keys, and errors that name
// the key for every value the record cannot hold.
#include "records/sl_data_json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>

namespace aq {
namespace {

// Builds a record whose first location differs from the defaults in its fields, so that a key the
// writer or reader drops shows up in the text. The second location stays at its defaults with both
// optional lists unset. Each call makes new locations, so a test can spoil one record and then
// start again from a whole one.
SLData KnownRecord() {
    SLData d;
    d.ID = 42;
    auto loc = std::make_shared<LocationData>();
    // The braces fill prefID, level and hunger in that order, so the text must show 3, 1 and 7.
    loc->aquas = std::vector<AquaData>{{3, 1, 7}};
    AquaDataStatic plant;
    plant.prefID = 9, plant.level = 2, plant.hunger = 0;
    plant.px = 1.2, plant.py = 0.3, plant.pz = -2.0;
    plant.rx = 0, plant.ry = 0.7, plant.rz = 0, plant.rw = 0.7;
    loc->aquasStatic = std::vector<AquaDataStatic>{plant};
    loc->maxFish = 35;
    loc->buyFishDatas = {{3, 4}, {9, 1}};
    loc->addMoney = 12;
    loc->addFood = 5;
    loc->addMoneyKof = 0.1f;
    loc->addFoodKof = 0.25f;
    loc->openMe = true;
    loc->tipe = TipeLocations::Sea;
    d.dataList = {loc, std::make_shared<LocationData>()};
    d.almaze = 77;
    d.money = {100, 250};
    d.food = {100, 60};
    d.ids = std::vector<std::string>{"None", "Guest", "12345", "NotSet", "NotSet"};
    return d;
}

// The bytes ToJson must give for KnownRecord, key order included. The double -2.0 is written as
// -2, and the float 0.1f as 0.1 rather than the 0.10000000149011612 it becomes when widened to
// double. Sea is written as 1, and the unset lists of the second location as [].
const char* const kKnownText =
    R"({"ID":42,"dataList":[{"aquas":[{"prefID":3,"level":1,"hunger":7}],)"
    R"("aquasStatic":[{"prefID":9,"level":2,"hunger":0,"px":1.2,"py":0.3,"pz":-2,"rx":0,"ry":0.7,"rz":0,"rw":0.7}],)"
    R"("maxFish":35,"buyFishDatas":[{"aqObID":3,"clicks":4},{"aqObID":9,"clicks":1}],"addMoney":12,"addFood":5,)"
    R"("addMoneyKof":0.1,"addFoodKof":0.25,"openMe":true,"tipe":1},)"
    R"({"aquas":[],"aquasStatic":[],"maxFish":25,"buyFishDatas":[],"addMoney":0,"addFood":0,"addMoneyKof":0,)"
    R"("addFoodKof":0,"openMe":false,"tipe":0}],"almaze":77,"money":[100,250],"food":[100,60],)"
    R"("ids":["None","Guest","12345","NotSet","NotSet"]})";

// A refused write fails the test with the writer's own message and gives an empty string, so the
// caller's comparison fails as well instead of reading an empty optional.
std::string Text(const SLData& d) {
    std::string err;
    auto t = ToJson(d, &err);
    EXPECT_TRUE(t) << err;
    return t.value_or("");
}

// EXPECT does not stop the test, so a caller has to ASSERT the returned pointer before using it.
SLDataPtr Parse(std::string_view text) {
    std::string err;
    auto d = FromJson(text, &err);
    EXPECT_TRUE(d) << err;
    return d;
}

TEST(SaveRecordJson, KnownRecordIsWrittenByteForByteAndReadsBackTheSame) {
    EXPECT_EQ(Text(KnownRecord()), kKnownText);
    auto back = Parse(kKnownText);
    ASSERT_TRUE(back);
    EXPECT_EQ(Text(*back), kKnownText);
    // Equal text cannot reveal a value the reader puts into the wrong field if the writer takes it
    // from that same field, so some fields are checked directly.
    const auto& plant = back->dataList[0]->aquasStatic->at(0);
    EXPECT_EQ(plant.prefID, 9);
    EXPECT_EQ(plant.level, 2);
    EXPECT_DOUBLE_EQ(plant.px, 1.2);
    EXPECT_DOUBLE_EQ(plant.pz, -2.0);
    EXPECT_FLOAT_EQ(back->dataList[0]->addMoneyKof, 0.1f);
    EXPECT_EQ(back->dataList[0]->tipe, TipeLocations::Sea);
}

TEST(SaveRecordJson, AFreshRecordHasThreeDefaultLocationsAndEmptyLists) {
    SLData d;
    d.Inst(SLData::InstDefaults{3, 150, 100, 100});
    const std::string loc = R"({"aquas":[],"aquasStatic":[],"maxFish":25,"buyFishDatas":[],"addMoney":0,)"
                            R"("addFood":0,"addMoneyKof":0,"addFoodKof":0,"openMe":false,"tipe":0})";
    EXPECT_EQ(Text(d), R"({"ID":-1,"dataList":[)" + loc + "," + loc + "," + loc +
                           R"(],"almaze":150,"money":[],"food":[],"ids":[]})");
    // The same record is set up a second time. The text above shows money and food empty after the
    // first call; after this one each holds two entries, 100 and 80 from the last two numbers
    // passed.
    d.Inst(SLData::InstDefaults{3, 150, 100, 80});
    EXPECT_EQ(d.money, (std::vector<int>{100, 100}));
    EXPECT_EQ(d.food, (std::vector<int>{80, 80}));
}

TEST(SaveRecordJson, FloatsAreTheirShortestTextAndReadBackToTheSameBits) {
    SLData d;
    d.dataList = {std::make_shared<LocationData>()};
    // The fixed seed repeats the same sequence on each run with a given standard library, so a
    // failing value can be found again.
    std::mt19937 rng(7);
    std::uniform_int_distribution<uint32_t> bits;
    for (int i = 0; i < 100000; ++i) {
        // Any 32-bit pattern may come up, including subnormals and negative zero. About one in 256
        // has all exponent bits set, which means an infinity or NaN; those are skipped because the
        // writer refuses them.
        float f = std::bit_cast<float>(bits(rng));
        if (!std::isfinite(f)) continue;
        d.dataList[0]->addMoneyKof = f;
        auto back = FromJson(*ToJson(d));
        ASSERT_TRUE(back);
        // Bits are compared because 0.0f == -0.0f is true: a lost sign, 0x80000000 read back as 0,
        // would pass a comparison of values.
        ASSERT_EQ(std::bit_cast<uint32_t>(back->dataList[0]->addMoneyKof), std::bit_cast<uint32_t>(f)) << f;
    }
    // The loop would also accept a longer text that reads back to the same float, so the short
    // form is checked on its own.
    d.dataList[0]->addMoneyKof = 0.1f;
    EXPECT_NE(Text(d).find(R"("addMoneyKof":0.1,)"), std::string::npos);
}

TEST(SaveRecordJson, MissingKeysTakeTheDefaultsAndUnknownKeysAreIgnored) {
    auto d =
        Parse(R"({"future":{"x":[1,2]},"dataList":[{"extra":true,"aquasStatic":[{"prefID":4,"glow":1}]}]})");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->ID, -1);
    // ids is optional and stays unset when its key is missing, while money is a plain list and
    // becomes empty.
    EXPECT_FALSE(d->ids);
    EXPECT_TRUE(d->money.empty());
    ASSERT_EQ(d->dataList.size(), 1u);
    const LocationData& l = *d->dataList[0];
    EXPECT_EQ(l.maxFish, 25);
    EXPECT_FALSE(l.openMe);
    EXPECT_FALSE(l.aquas);
    EXPECT_EQ(l.aquasStatic->at(0).prefID, 4);
    EXPECT_EQ(l.aquasStatic->at(0).rw, 0.0);
    // Null lists read as absent or empty, as the writer's empty arrays would.
    auto n = Parse(R"({"dataList":[{"aquas":null,"buyFishDatas":null}],"ids":null,"money":null})");
    ASSERT_TRUE(n);
    EXPECT_FALSE(n->dataList[0]->aquas);
    EXPECT_FALSE(n->ids);
}

// Each text holds something the reader must refuse, paired with the path its error must give.
// Indexes count from 0, so the second plant of the second location is dataList[1].aquasStatic[1].
TEST(SaveRecordJson, ValuesTheRecordCannotHoldAreErrorsNamingTheirKey) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The numbers sit outside what the field can hold: -2147483649 is one below the smallest
    // 32-bit int, and 18446744073709551615 would turn into -1, the default ID, if it were simply
    // cut down to an int. A tipe of 2 is one past Sea, and 1e39 fits a double but not a float,
    // whose largest value is about 3.4e38.
    const Case cases[] = {
        {R"({"dataList":[{},{"aquasStatic":[{"px":1},{"px":"far"}]}]})",
         "dataList[1].aquasStatic[1].px: expected a number"},
        {R"({"almaze":3000000000})", "almaze: integer out of range"},
        {R"({"almaze":-2147483649})", "almaze: integer out of range"},
        {R"({"ID":18446744073709551615})", "ID: integer out of range"},
        {R"({"money":[1,2.5]})", "money[1]: expected an integer"},
        {R"({"food":{}})", "food: expected an array"},
        {R"({"dataList":[{"tipe":2}]})", "dataList[0].tipe: location kind out of range"},
        {R"({"dataList":[{"tipe":-1}]})", "dataList[0].tipe: location kind out of range"},
        {R"({"dataList":[{"openMe":1}]})", "dataList[0].openMe: expected true or false"},
        {R"({"dataList":[{"addFoodKof":1e39}]})", "dataList[0].addFoodKof: number out of range"},
        {R"({"dataList":[{"buyFishDatas":[{"clicks":null}]}]})",
         "dataList[0].buyFishDatas[0].clicks: expected an integer"},
        {R"({"dataList":[7]})", "dataList[0]: expected an object"},
        {R"({"dataList":[null]})", "dataList[0]: expected an object"},
        {R"({"ids":["None",5]})", "ids[1]: expected a string"},
        {R"([1,2])", "(top level): expected an object"},
        {"", "not valid JSON"},
        {R"({"ID":1,"dataList":[{"aquas":[)", "not valid JSON"},
        {"LocalFileName", "not valid JSON"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(FromJson(c.text, &err)) << c.text;
        // Searched for rather than compared whole, so the reader may put more detail around the
        // message.
        EXPECT_NE(err.find(c.message), std::string::npos) << c.text << " gave: " << err;
    }
}

TEST(SaveRecordJson, TheReaderRefusesTextsAndListsOverItsLimits) {
    SLDataJsonLimits limits;
    limits.maxListLength = 3;
    limits.maxBytes = 64;
    std::string err;
    EXPECT_FALSE(FromJson(R"({"money":[1,2,3,4]})", &err, limits));
    EXPECT_EQ(err, "money: list longer than 3");
    // The limit itself is allowed: three elements pass where four were refused.
    EXPECT_TRUE(FromJson(R"({"money":[1,2,3]})", &err, limits));
    // One byte over the limit of 64. Blank text is not valid JSON in any case, so the message
    // check below is what shows that the size was the reason.
    EXPECT_FALSE(FromJson(std::string(65, ' '), &err, limits));
    EXPECT_NE(err.find("over the limit"), std::string::npos);
    // This limit counts elements over the whole text. money uses 3 of the 5 and food would bring
    // the total to 6, so the error names food although neither list is longer than 3. The exact
    // comparison also needs FromJson to replace the old text in err, not add to it.
    limits.maxElements = 5;
    EXPECT_FALSE(FromJson(R"({"money":[1,2,3],"food":[1,2,3]})", &err, limits));
    EXPECT_EQ(err, "food: more than 5 list elements in the text");
}

TEST(SaveRecordJson, TheWriterRefusesWhatJsonCannotSay) {
    SLData d = KnownRecord();
    std::string err;
    d.dataList[0]->aquasStatic->at(0).ry = std::nan("");
    EXPECT_FALSE(ToJson(d, &err));
    EXPECT_EQ(err, "dataList[0].aquasStatic[0].ry: a number that is not finite has no JSON form");
    d = KnownRecord();
    d.dataList[1]->addFoodKof = INFINITY;
    EXPECT_FALSE(ToJson(d, &err));
    EXPECT_NE(err.find("dataList[1].addFoodKof"), std::string::npos);
    d = KnownRecord();
    // An empty location pointer must make the whole write fail, not be left out, which would shift
    // the locations after it.
    d.dataList[1] = nullptr;
    EXPECT_FALSE(ToJson(d, &err));
    // Texts are escaped so the record reads back, whatever the ids hold.
    d = KnownRecord();
    // JSON allows none of these raw inside a string: the quote, the backslash, the newline and the
    // control byte 1 must each be escaped.
    d.ids->at(2) = "a\"b\\c\n\x01";
    auto back = FromJson(*ToJson(d));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ids->at(2), "a\"b\\c\n\x01");
}

} // namespace
} // namespace aq
