// The image queue's operations and the worker body. No lock is held while decoding or waking the UI.
#include "ui/image_queue.hpp"

#include "ui/image_view.hpp"

#include <pthread.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <system_error>

namespace velto::ui {

ImageWorkers::~ImageWorkers() {
    if (queue) image_queue_shutdown(*queue);
    for (std::thread& thread : threads) thread.join();
}

void image_queue_set_requests(ImageQueue& queue, std::vector<ImageRequest> requests) {
    const bool work = !requests.empty();
    {
        std::lock_guard guard(queue.lock);
        queue.requests.assign(std::make_move_iterator(requests.begin()), std::make_move_iterator(requests.end()));
    }
    // The workers wait only for requests (or room for results): an empty list, as a scroll over covers
    // already in the cache gives on every row, has nothing to wake them for.
    if (work) queue.wake.notify_all();
}

namespace {

/// The count of `way` that a decode bringing the drawn form, or not, adds to.
unsigned& form_count(CoverOnItsWay& way, bool drawn) { return drawn ? way.drawn : way.packed; }

/// A result the UI has taken is no longer on its way; called locked.
void arrived(ImageQueue& queue, const ImageResult& result) {
    const auto found = queue.on_its_way.find({result.game_id, result.generation});
    if (found == queue.on_its_way.end()) return;
    unsigned& count = form_count(found->second, !result.drawn.isNull());
    if (count > 0) --count;
    if (found->second.packed == 0 && found->second.drawn == 0) queue.on_its_way.erase(found);
}

}  // namespace

std::vector<ImageResult> image_queue_take_results(ImageQueue& queue, std::size_t n) {
    std::vector<ImageResult> taken;
    {
        std::lock_guard guard(queue.lock);
        const std::size_t k = std::min(n, queue.results.size());
        const auto from = queue.results.end() - static_cast<std::ptrdiff_t>(k);
        taken.assign(std::make_move_iterator(from), std::make_move_iterator(queue.results.end()));
        queue.results.erase(from, queue.results.end());
        for (const ImageResult& result : taken) arrived(queue, result);
    }
    queue.wake.notify_all();
    return taken;
}

bool image_queue_has_results(ImageQueue& queue) {
    std::lock_guard guard(queue.lock);
    return !queue.results.empty();
}

bool image_queue_drawn_form_coming(ImageQueue& queue, std::int64_t game_id, std::uint64_t generation) {
    std::lock_guard guard(queue.lock);
    const auto found = queue.on_its_way.find({game_id, generation});
    return found != queue.on_its_way.end() && found->second.drawn > 0;
}

void image_queue_shutdown(ImageQueue& queue) {
    {
        std::lock_guard guard(queue.lock);
        queue.stop = true;
    }
    queue.wake.notify_all();
}

namespace {

/// Past this many remembered files, the ones nobody holds any more are forgotten.
constexpr std::size_t REMEMBERED_PICTURES = 256;

std::optional<PictureKey> picture_key(const std::filesystem::path& path, const ImageRequest& request) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return PictureKey{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino),
                      static_cast<std::int64_t>(info.st_size),
                      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                      request.fit_width,
                      request.fit_height};
}

/// The pixels of a file decoded before for the same box, while they are still held; called locked.
std::optional<media::RgbPixelBuffer> shared_picture(ImageQueue& queue, const PictureKey& key) {
    const auto found = queue.decoded.find(key);
    if (found == queue.decoded.end()) return std::nullopt;
    auto pixels = found->second.pixels.lock();
    if (!pixels) return std::nullopt;
    return media::RgbPixelBuffer{found->second.width, found->second.height, std::move(pixels)};
}

/// Remembers a decoded file for the games after it; called locked.
void remember_picture(ImageQueue& queue, const PictureKey& key, const media::RgbPixelBuffer& picture) {
    if (queue.decoded.size() >= REMEMBERED_PICTURES)
        std::erase_if(queue.decoded, [](const auto& entry) { return entry.second.pixels.expired(); });
    queue.decoded[key] = SharedPicture{picture.width, picture.height, picture.pixels};
}

}  // namespace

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
        // Asked for again while on its way: decoding it once more would bring nothing new, and the
        // newer copy, taken first, could land before the one that brings the drawn form.
        CoverOnItsWay& way = queue.on_its_way[{request.game_id, request.generation}];
        if (way.drawn > 0 || (!request.drawn_form && way.packed > 0)) continue;
        const bool counted_drawn = request.drawn_form;
        ++form_count(way, counted_drawn);
        guard.unlock();
        const std::filesystem::path path = data_folder / request.thumb_path;
        std::expected<media::RgbPixelBuffer, std::string> outcome;
        if (decode) {
            outcome = decode(path);
        } else {
            const std::optional<PictureKey> key = picture_key(path, request);
            std::optional<media::RgbPixelBuffer> shared;
            if (key) {
                guard.lock();
                shared = shared_picture(queue, *key);
                guard.unlock();
            }
            if (shared) {
                // Pixels several games show: their views share one drawn form of them.
                outcome = std::move(*shared);
                request.drawn_form = false;
            } else {
                outcome = media::decode_cover_file_within(path, request.fit_width, request.fit_height);
                if (outcome && key) {
                    guard.lock();
                    remember_picture(queue, *key, *outcome);
                    guard.unlock();
                }
            }
        }
        QImage drawn;
        if (request.drawn_form && outcome) drawn = ImageView::drawn_form(outcome->to_image(), true);
        guard.lock();
        if (counted_drawn && drawn.isNull()) {
            // Shared pixels, or a failure: it comes without the drawn form after all.
            CoverOnItsWay& counted = queue.on_its_way[{request.game_id, request.generation}];
            if (counted.drawn > 0) --counted.drawn;
            ++counted.packed;
        }
        const bool was_empty = queue.results.empty();
        queue.results.push_back({std::move(outcome), request.game_id, request.generation, std::move(drawn)});
        if (was_empty && wake) {
            guard.unlock();
            wake();
            guard.lock();
        }
    }
}

std::expected<std::unique_ptr<ImageWorkers>, std::string> start_image_workers(
    std::filesystem::path data_folder, unsigned count, ImageWake wake, CoverDecoder decode) {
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
