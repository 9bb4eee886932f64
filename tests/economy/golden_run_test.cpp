// Golden run of the income tick: a seeded aquarium of plants and fish at several levels, with
// other locations of the same kind paying through the reload, fed now and then, over a minute
// of frames. The balances after every frame and every object's state at the end are hashed
// bit for bit into one value, so any change to what is paid, or when, or how it is rounded,
// changes the value.
//
// The constant is changed on purpose, in the commit that changes the economy's behaviour, and
// that commit says why; a run that differs without such a reason is a fault.
#include "economy_fixture.h"

#include "platform/random.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

using namespace aq;
using namespace aq::test;

namespace {

// FNV-1a over the bit patterns of the values added, in order.
class StateHash {
public:
    template <class T> void add(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes) h_ = (h_ ^ b) * 1099511628211ull;
    }
    uint64_t value() const { return h_; }

private:
    uint64_t h_ = 14695981039346656037ull;
};

TEST_F(EconomyTest, GoldenRunOfTheIncomeTick) {
    GameManager* g = MakeGame();
    RandomSource rnd(31);
    // One draw per statement: the order of a call's arguments is the compiler's choice.
    auto plant = [&] {
        const int addMoney = rnd.Range(0, 9);
        const int addFood = rnd.Range(0, 7);
        const float moneyPrem = rnd.Range(0.f, 0.3f);
        const float foodPrem = rnd.Range(0.f, 0.2f);
        return Plant(addMoney, addFood, moneyPrem, foodPrem);
    };
    auto fish = [&](int i) {
        const int hunger = rnd.Range(20, 200);
        const int addMoney = rnd.Range(0, 12);
        return Fish("Fish" + std::to_string(i % 2), 0, hunger, addMoney);
    };
    std::vector<Ref<AquaObject>> objects;
    for (int i = 0; i < 12; ++i) {
        AquaObject* a = i % 3 == 0 ? fish(i) : plant();
        for (int up = rnd.Range(0, 4); up > 0; --up) a->Upgrade();
        objects.emplace_back(a);
    }
    for (int i = 0; i < 4; ++i) {
        auto d = std::make_shared<LocationData>();
        d->tipe = i == 2 ? TipeLocations::River : TipeLocations::Sea;
        d->addMoney = rnd.Range(0, 30);
        d->addFood = rnd.Range(0, 30);
        d->addMoneyKof = rnd.Range(0.f, 0.5f);
        d->addFoodKof = rnd.Range(0.f, 0.5f);
        g->dataLocations.push_back(d);
    }
    g->Reload();

    // Between ticks the player feeds, upgrades, plants and removes, so that every tick pays
    // different sums at different rates.
    StateHash h;
    for (int frame = 0; frame < 240; ++frame) {
        if (frame % 5 == 2) {
            AquaObject* a =
                objects[static_cast<size_t>(rnd.Range(0, static_cast<int>(objects.size())))].get();
            switch (rnd.Range(0, 4)) {
            case 0:
                GameManager::Nourish(a);
                break;
            case 1:
                if (a) a->Upgrade();
                break;
            case 2:
                objects.emplace_back(plant());
                break;
            default:
                if (a) Destroy(&a->gameObject());
            }
        }
        engine.Step(kFrame);
        h.add(GameManager::money);
        h.add(GameManager::food);
        h.add(GameManager::almaze);
    }
    for (const auto& r : g->aquas) {
        const AquaObject& a = *r;
        h.add(a.level);
        h.add(a.hunger);
        h.add(a.hungerStart);
        h.add(a.addMoney);
        h.add(a.addFood);
        h.add(a.addMoneyPrem);
        h.add(a.addFoodPrem);
    }
    EXPECT_GT(GameManager::money, 1000) << "the run must pay";
    EXPECT_EQ(h.value(), 0x4147dad373751c29ull)
        << std::hex << "the income tick's run now hashes to 0x" << h.value();
}

} // namespace
