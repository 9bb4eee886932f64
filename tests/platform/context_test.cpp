// The engine's context: class-wide fields registered with it start every engine at their
// defaults, and state kept in it lives exactly as long as its engine.
#include "platform/context.h"
#include "platform/engine.h"
#include "platform/format.h"

#include <gtest/gtest.h>

#include <string>

using namespace aq;

namespace {

// A class of some game library with class-wide fields of its own.
struct Tally : Component {
    AQ_COMPONENT(Tally)
public:
    static inline int count = 7;
    static inline std::string owner = "nobody";
    static inline Ref<Tally> _single;
    static inline const ClassWide classWide{count, owner, _single};
};

// A field defined outside any class, registered after it in the same file.
float g_rate = 0.5f;
const ClassWide rateField{g_rate};

TEST(ClassWideFields, ANewlyRegisteredFieldIsBackAtItsDefaultWhenTheNextEngineStarts) {
    {
        Engine engine;
        Tally::count = 99;
        Tally::owner = "player";
        g_rate = 2.f;
        // Registering again (another file listing the same field) keeps the first default.
        const ClassWide again{Tally::count};
        Tally::_single = SceneObject::Create("Tally")->AddComponent<Tally>();
    }
    Engine engine;
    EXPECT_EQ(Tally::count, 7);
    EXPECT_EQ(Tally::owner, "nobody");
    EXPECT_EQ(g_rate, 0.5f);
    EXPECT_FALSE(Tally::_single);
}

struct Counter {
    int value = 0;
};

TEST(EngineContext, EachEngineHasItsOwnStateAndCodeWithoutAnEngineUsesNoneOfThem) {
    Context::current().part<Counter>().value = 5; // no engine: the standby context
    {
        Engine engine;
        EXPECT_EQ(&Context::current(), &engine.context());
        EXPECT_EQ(Context::current().part<Counter>().value, 0);
        Context::current().part<Counter>().value = 1;
    }
    EXPECT_EQ(Context::current().part<Counter>().value, 5);
    Engine engine;
    EXPECT_EQ(Context::current().part<Counter>().value, 0);
}

// The device's number format is the program's setting, read before it starts an engine.
TEST(EngineContext, EachEngineStartsWithTheSeparatorSetBeforeAnyAndKeepsItsOwnChangeToItself) {
    NumberFormat::SetDecimalSeparator(',');
    for (int run = 0; run < 2; ++run) {
        Engine engine;
        EXPECT_EQ(NumberFormat::decimalSeparator(), ',') << "run " << run;
        NumberFormat::SetDecimalSeparator('.');
    }
    NumberFormat::SetDecimalSeparator('.'); // the device as the other tests of this program know it
}

} // namespace
