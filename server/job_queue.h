// A closable multi-producer queue for the store's threads.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace aqs {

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
