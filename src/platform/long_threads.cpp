// Long threads and their stop signals.
#include "platform/long_threads.hpp"

#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <thread>

namespace velto::platform {

void StopSignal::request() {
    {
        std::lock_guard guard(lock_);
        flag_.store(true);
    }
    woken_.notify_all();
}

bool StopSignal::sleep_for(std::chrono::milliseconds duration) {
    std::unique_lock guard(lock_);
    return !woken_.wait_for(guard, duration, [this] { return flag_.load(); });
}

struct LongThreads::Entry {
    std::thread thread;
    StopRequest stop;
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
};

LongThreads::LongThreads() = default;
LongThreads::~LongThreads() { stop_all(); }

std::expected<void, std::string> LongThreads::start(std::string name, std::move_only_function<void()> body,
                                                    StopRequest stop) {
    std::lock_guard guard(lock_);
    if (closed_) return std::unexpected(std::string("Velto is closing"));
    // Threads that ended are joined here, so the list holds only the ones still running.
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& entry) {
        if (!entry->ended->load()) return false;
        entry->thread.join();
        return true;
    });
    auto entry = std::make_unique<Entry>();
    entry->stop = std::move(stop);
    try {
        entry->thread = std::thread([name = std::move(name), body = std::move(body), ended = entry->ended]() mutable {
            pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
            body();
            body = nullptr;  // what the body owns goes before the thread counts as ended
            ended->store(true);
        });
    } catch (const std::system_error& error) {
        return std::unexpected(std::string(error.what()));
    }
    entries_.push_back(std::move(entry));
    return {};
}

void LongThreads::stop_all() {
    std::vector<std::unique_ptr<Entry>> entries;
    {
        std::lock_guard guard(lock_);
        closed_ = true;
        entries = std::move(entries_);
        entries_.clear();
    }
    // Every thread is asked first, so they wind down together while the first one is joined.
    for (auto& entry : entries) {
        if (entry->stop) entry->stop();
    }
    for (auto& entry : entries) entry->thread.join();
}

std::size_t LongThreads::running() const {
    std::lock_guard guard(lock_);
    return static_cast<std::size_t>(std::ranges::count_if(entries_, [](const auto& e) { return !e->ended->load(); }));
}

LongThreads& long_threads() {
    static auto* threads = new LongThreads();
    return *threads;
}

}  // namespace velto::platform
