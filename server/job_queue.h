// A closable multi-producer queue for the store's threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace aqs {

// Counts the jobs a store has accepted and not yet finished, so a slow database turns into
// quick refusals instead of a queue that grows into memory and latency.
class Admission {
public:
    explicit Admission(std::size_t limit) : limit_(limit) {}
    bool Enter() {
        if (n_.fetch_add(1, std::memory_order_relaxed) >= limit_) {
            n_.fetch_sub(1, std::memory_order_relaxed);
            return false;
        }
        return true;
    }
    void Leave() { n_.fetch_sub(1, std::memory_order_relaxed); }

private:
    std::size_t limit_;
    std::atomic<std::size_t> n_{0};
};

template <class T> class JobQueue {
public:
    void Push(T item) {
        {
            std::lock_guard lock(m_);
            q_.push_back(std::move(item));
        }
        cv_.notify_one();
    }
    // Blocks for one item; false once closed and drained.
    bool Pop(T& out) {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return closed_ || !q_.empty(); });
        if (q_.empty()) return false;
        out = std::move(q_.front());
        q_.pop_front();
        return true;
    }
    // Blocks for at least one item, then takes up to `max` of those waiting.
    bool PopAll(std::vector<T>& out, std::size_t max) {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return closed_ || !q_.empty(); });
        if (q_.empty()) return false;
        while (!q_.empty() && out.size() < max) {
            out.push_back(std::move(q_.front()));
            q_.pop_front();
        }
        return true;
    }
    void Close() {
        {
            std::lock_guard lock(m_);
            closed_ = true;
        }
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<T> q_;
    bool closed_ = false;
};

} // namespace aqs
