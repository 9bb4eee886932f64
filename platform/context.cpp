#include "platform/context.h"

#include <algorithm>
#include <cassert>

namespace aq {

namespace {
struct ClassWideField {
    void* field;
    std::function<void()> reset;
};
// Filled during static initialisation, so made on first use.
std::vector<ClassWideField>& classWide() {
    static std::vector<ClassWideField> fields;
    return fields;
}
} // namespace

Context::Context() {
    assert(!current_ && "only one context at a time");
    current_ = this;
    ResetClassWide();
}

Context::~Context() {
    parts_.clear();
    if (current_ == this) current_ = nullptr;
}

Context& Context::standby() {
    // Never freed: handles and log lines may still be touched by destructors at exit.
    static Context* s = new Context(Standby{});
    return *s;
}

size_t Context::nextSlot() {
    static size_t next = 0;
    return next++;
}

void Context::RegisterClassWide(void* field, std::function<void()> reset) {
    auto& fields = classWide();
    if (std::any_of(fields.begin(), fields.end(), [&](const ClassWideField& f) { return f.field == field; }))
        return;
    fields.push_back({field, std::move(reset)});
}

void Context::ResetClassWide() {
    for (ClassWideField& f : classWide()) f.reset();
}

} // namespace aq
