#pragma once
// The run-wide state of one engine. Everything that would otherwise outlive an `Engine` in
// the process (layer names, the camera registry, texts, the decimal separator, the log lines,
// the routine passes, the random source, an Instantiate in progress) lives in the context the
// engine owns: it is made when the engine starts and freed when it stops, so an engine never
// sees what the one before it left behind. Without an engine, code reads a standby context
// that no engine ever uses.
//
// Class-wide fields that keep their own names (`Screen::width`, a game class's `_single`)
// register with their default value, and every new context sets them back to it. A class
// lists its fields after declaring them; the values they start with are their defaults:
//
//     static inline int money = 100;
//     static inline Ref<GameManager> _single;
//     static inline const ClassWide classWide{money, _single};
//
// Only fields of static storage may register: the registry keeps their address for good.
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace aq {

class RandomSource;
namespace detail {
struct RemapContext;
}

class Context {
public:
    // Makes itself the current context (one at a time: the engine's).
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The running engine's context, else the standby one.
    static Context& current() { return current_ ? *current_ : standby(); }
    // True while no engine runs: code is setting up the program (or is a tool without one).
    static bool standingBy() { return current_ == nullptr; }

    // One subsystem's state of type T, default-constructed on first use.
    template <class T> T& part() {
        const size_t i = slotOf<T>();
        if (i >= parts_.size()) parts_.resize(i + 1);
        std::unique_ptr<PartBase>& p = parts_[i];
        if (!p) p = std::make_unique<Holder<T>>();
        return static_cast<Holder<T>&>(*p).value;
    }

    // Read on every handle copy and every random number: plain fields, not parts.
    detail::RemapContext* remap = nullptr; // the deep copy in progress, if any
    RandomSource* random = nullptr;        // the engine's source

    // Sets every registered class-wide field back to its default (a new context does).
    static void ResetClassWide();
    // Registers a field once (later calls for the same field keep the first default).
    static void RegisterClassWide(void* field, std::function<void()> reset);

private:
    struct Standby {};
    explicit Context(Standby) {}
    static Context& standby();

    struct PartBase {
        virtual ~PartBase() = default;
    };
    template <class T> struct Holder : PartBase { T value{}; };
    static size_t nextSlot();
    template <class T> static size_t slotOf() {
        static const size_t slot = nextSlot();
        return slot;
    }

    std::vector<std::unique_ptr<PartBase>> parts_;
    static inline Context* current_ = nullptr;
};

// Registers class-wide fields with the values they hold when it is made as their defaults.
// Defined after the fields in the same class (or file), it is made after they are set to
// their initial values, which are then the values every engine starts with.
struct ClassWide {
    template <class... T> explicit ClassWide(T&... fields) {
        (Context::RegisterClassWide(&fields, [&field = fields, value = fields] { field = value; }), ...);
    }
};

} // namespace aq
