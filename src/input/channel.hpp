// An unbounded channel between threads: any number of senders, one receiver. The receiver learns
// when every sender is gone; a sender learns when the receiver is gone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace velto::input {

template <typename T>
class Channel {
    struct Shared {
        std::mutex lock;
        std::condition_variable ready;
        std::deque<T> queue;
        std::function<void()> on_send;  // for a receiver that waits on something other than `ready`
        int senders = 1;
        bool receiver_gone = false;
    };

public:
    class Sender {
    public:
        Sender(const Sender& other) : shared_(other.shared_) {
            std::lock_guard guard(shared_->lock);
            ++shared_->senders;
        }
        Sender(Sender&& other) noexcept = default;
        Sender& operator=(const Sender&) = delete;
        Sender& operator=(Sender&&) = delete;
        ~Sender() {
            if (!shared_) return;
            std::lock_guard guard(shared_->lock);
            if (--shared_->senders == 0) shared_->ready.notify_all();
        }
        /// Queues `value`; false when the receiver is gone. Never blocks for long.
        bool send(T value) const {
            std::lock_guard guard(shared_->lock);
            if (shared_->receiver_gone) return false;
            shared_->queue.push_back(std::move(value));
            shared_->ready.notify_one();
            if (shared_->on_send) shared_->on_send();
            return true;
        }

    private:
        friend class Channel;
        explicit Sender(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
        std::shared_ptr<Shared> shared_;
    };

    /// What a wait for a value found.
    enum class Wait { Value, TimedOut, Closed };

    class Receiver {
    public:
        Receiver(Receiver&& other) noexcept = default;
        Receiver& operator=(Receiver&&) = delete;
        Receiver(const Receiver&) = delete;
        Receiver& operator=(const Receiver&) = delete;
        ~Receiver() {
            if (!shared_) return;
            std::lock_guard guard(shared_->lock);
            shared_->receiver_gone = true;
            shared_->queue.clear();
        }
        /// Calls `wake` (under the channel's lock, so it must be quick) on every value sent from now
        /// on, for a receiver that sleeps elsewhere; an empty function stops it.
        void on_send(std::function<void()> wake) {
            std::lock_guard guard(shared_->lock);
            shared_->on_send = std::move(wake);
        }
        /// The next value without waiting, if one is queued.
        std::optional<T> try_receive() {
            std::lock_guard guard(shared_->lock);
            return pop_locked();
        }
        /// Waits for a value for as long as it takes; values still queued are delivered before Closed.
        Wait receive(std::optional<T>& out) {
            std::unique_lock guard(shared_->lock);
            shared_->ready.wait(guard, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
            out = pop_locked();
            return out ? Wait::Value : Wait::Closed;
        }
        /// Waits up to `timeout` for a value; values still queued are delivered before Closed.
        Wait receive_for(std::chrono::milliseconds timeout, std::optional<T>& out) {
            std::unique_lock guard(shared_->lock);
            shared_->ready.wait_for(guard, timeout, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
            out = pop_locked();
            if (out) return Wait::Value;
            return shared_->senders == 0 ? Wait::Closed : Wait::TimedOut;
        }

    private:
        friend class Channel;
        explicit Receiver(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
        std::optional<T> pop_locked() {
            if (shared_->queue.empty()) return std::nullopt;
            T value = std::move(shared_->queue.front());
            shared_->queue.pop_front();
            return value;
        }
        std::shared_ptr<Shared> shared_;
    };

    /// A new channel's two ends.
    static std::pair<Sender, Receiver> open() {
        auto shared = std::make_shared<Shared>();
        return {Sender(shared), Receiver(shared)};
    }
};

}  // namespace velto::input
