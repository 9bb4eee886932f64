#pragma once
// Base of everything a handle can point to, and the handle itself.
//
// A `Ref<T>` reads as empty once its target is destroyed, so game code can keep references
// across frames without dangling. While a template is being instantiated, every handle
// copied into the new tree is recorded so that handles pointing inside the template can be
// redirected to the copy (see Instantiate in scene.h).
#include "platform/context.h"

#include <cassert>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace aq {

// Starts loading the cache line at `p` without waiting for it. As an asm statement: the
// compiler drops the builtin where it sees no use for it, as in a loop over an object's lines.
inline void Prefetch(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}
// The same for every line of [p, p + size); nothing for a null `p`.
inline void PrefetchSpan(const void* p, size_t size) {
    if (!p || size == 0) return;
    const char* at = static_cast<const char*>(p);
    for (size_t off = 0; off < size; off += 64) Prefetch(at + off);
    Prefetch(at + size - 1);
}

class Object;

namespace detail {
struct Life {
    Object* ptr = nullptr; // null once the object is gone
};

class RefBase;
// Active while a tree is deep-copied: collects the copied handles and the old-to-new map.
struct RemapContext {
    std::unordered_set<RefBase*> refs;
    std::unordered_map<const Object*, Object*> map;
    static RemapContext*& current() { return Context::current().remap; }
};

class RefBase {
public:
    RefBase() = default;
    RefBase(const RefBase& o) : life_(o.life_) { track(); }
    RefBase(RefBase&& o) noexcept : life_(std::move(o.life_)) { track(); }
    RefBase& operator=(const RefBase& o) {
        life_ = o.life_;
        return *this;
    }
    RefBase& operator=(RefBase&& o) noexcept {
        life_ = std::move(o.life_);
        return *this;
    }
    ~RefBase() {
        if (auto* c = RemapContext::current()) c->refs.erase(this);
    }
    Object* rawObject() const { return life_ ? life_->ptr : nullptr; }
    // Starts loading what reaching the target will read, without waiting for it: a caller
    // that will follow many handles to objects out of cache asks early, then does other work.
    void prefetch() const {
        if (life_) Prefetch(life_.get());
    }
    void remap(const RemapContext& c);

protected:
    explicit RefBase(std::shared_ptr<Life> l) : life_(std::move(l)) {}
    std::shared_ptr<Life> life_;

private:
    void track() {
        if (auto* c = RemapContext::current()) c->refs.insert(this);
    }
};
} // namespace detail

class Object {
public:
    Object() : life_(std::make_shared<detail::Life>()) { life_->ptr = this; }
    // A copy is a new object with its own identity.
    Object(const Object&) : Object() {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() { life_->ptr = nullptr; }
    const std::shared_ptr<detail::Life>& life() const { return life_; }

private:
    std::shared_ptr<detail::Life> life_;
};

inline void detail::RefBase::remap(const RemapContext& c) {
    Object* o = rawObject();
    if (!o) return;
    auto it = c.map.find(o);
    if (it != c.map.end()) life_ = it->second->life();
}

// A handle to an Object of type T (or a subclass). Empty when never set or when the
// target has been destroyed.
template <class T> class Ref : public detail::RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : detail::RefBase(p ? static_cast<const Object*>(p)->life() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(o.get()) {}

    T* get() const { return static_cast<T*>(rawObject()); }
    T* operator->() const {
        T* p = get();
        assert(p && "dereferencing an empty or destroyed handle");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
};

} // namespace aq
