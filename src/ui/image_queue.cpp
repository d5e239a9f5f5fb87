// The image queue's operations and the worker body. No lock is held while decoding or waking the UI.
#include "ui/image_queue.hpp"

#include <pthread.h>

#include <string>
#include <system_error>

namespace velto::ui {

ImageWorkers::~ImageWorkers() {
    if (queue) image_queue_shutdown(*queue);
    for (std::thread& thread : threads) thread.join();
}

void image_queue_set_requests(ImageQueue& queue, std::vector<ImageRequest> requests) {
    {
        std::lock_guard guard(queue.lock);
        queue.requests.assign(std::make_move_iterator(requests.begin()), std::make_move_iterator(requests.end()));
    }
    queue.wake.notify_all();
}

std::vector<ImageResult> image_queue_take_results(ImageQueue& queue, std::size_t n) {
    std::vector<ImageResult> taken;
    {
        std::lock_guard guard(queue.lock);
        const std::size_t k = std::min(n, queue.results.size());
        const auto from = queue.results.end() - static_cast<std::ptrdiff_t>(k);
        taken.assign(std::make_move_iterator(from), std::make_move_iterator(queue.results.end()));
        queue.results.erase(from, queue.results.end());
    }
    queue.wake.notify_all();
    return taken;
}

bool image_queue_has_results(ImageQueue& queue) {
    std::lock_guard guard(queue.lock);
    return !queue.results.empty();
}

void image_queue_shutdown(ImageQueue& queue) {
    {
        std::lock_guard guard(queue.lock);
        queue.stop = true;
    }
    queue.wake.notify_all();
}

void image_worker_loop(ImageQueue& queue, const std::filesystem::path& data_folder, const ImageWake& wake,
                       const CoverDecoder& decode) {
    std::unique_lock guard(queue.lock);
    for (;;) {
        queue.wake.wait(guard, [&] {
            return queue.stop || (queue.results.size() < MAX_WAITING_RESULTS && !queue.requests.empty());
        });
        if (queue.stop) return;
        ImageRequest request = std::move(queue.requests.front());
        queue.requests.pop_front();
        guard.unlock();
        auto outcome = decode(data_folder / request.thumb_path);
        guard.lock();
        const bool was_empty = queue.results.empty();
        queue.results.push_back({std::move(outcome), request.game_id, request.generation});
        if (was_empty && wake) {
            guard.unlock();
            wake();
            guard.lock();
        }
    }
}

std::expected<std::unique_ptr<ImageWorkers>, std::string> start_image_workers(
    std::filesystem::path data_folder, unsigned count, ImageWake wake, CoverDecoder decode) {
    if (!decode) decode = &media::decode_cover_file;
    auto workers = std::make_unique<ImageWorkers>(std::make_shared<ImageQueue>());
    for (unsigned n = 0; n < std::max(count, 1u); ++n) {
        try {
            workers->threads.emplace_back([queue = workers->queue, data_folder, wake, decode, n] {
                const std::string name = "velto-image-" + std::to_string(n);
                pthread_setname_np(pthread_self(), name.c_str());
                image_worker_loop(*queue, data_folder, wake, decode);
            });
        } catch (const std::system_error&) {
            return std::unexpected(std::string("image worker threads are required"));
        }
    }
    return workers;
}

}  // namespace velto::ui
