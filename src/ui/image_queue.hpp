// The image workers "velto-image-N" and the queue they share with the UI thread: the UI replaces
// the pending cover requests wholesale as the visible range moves, workers decode them in order and
// pause while 24 or more results wait, and the UI drains the results a dozen at a time, the newest
// first. A cover already on its way is not decoded again for the same generation.
#pragma once

#include "media/image_decode.hpp"

#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velto::ui {

/// Workers take a new request only while fewer results than this wait.
inline constexpr std::size_t MAX_WAITING_RESULTS = 24;
/// Results the UI takes per turn of the event loop.
inline constexpr std::size_t RESULTS_PER_TURN = 12;

struct ImageRequest {
    std::string thumb_path;  ///< relative to the data folder
    std::int64_t game_id = 0;
    std::uint64_t generation = 0;  ///< the grid's cover generation when asked
    /// The box the cover is drawn in, in device pixels: a larger picture is decoded down to cover
    /// it. 0: the picture's own size.
    std::uint32_t fit_width = 0;
    std::uint32_t fit_height = 0;
    /// For a tile on screen, drawn by the software renderer: the result also carries the picture in
    /// the form that renderer draws, so that showing it converts nothing on the UI thread (not for
    /// pixels decoded before for another game: the views of those share one drawn form of them).
    bool drawn_form = false;
};

struct ImageResult {
    std::expected<media::RgbPixelBuffer, std::string> outcome;
    std::int64_t game_id = 0;
    std::uint64_t generation = 0;  ///< copied from the request
    /// The picture as the software renderer draws it, when the request asked for it; else null.
    QImage drawn{};
};

/// A cover file as the workers know it (several games may name one file, or links to one), and the
/// box it was decoded for.
struct PictureKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::uint32_t fit_width = 0;
    std::uint32_t fit_height = 0;

    auto operator<=>(const PictureKey&) const = default;
};

/// A decoded cover's pixels while anyone still holds them, so that another game with the same file
/// shares them instead of decoding a copy.
struct SharedPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::weak_ptr<const media::PixelBytes> pixels;
};

/// The decodes of one game's cover in one generation that a worker has taken and the UI has not
/// taken back yet, by the form they bring.
struct CoverOnItsWay {
    unsigned packed = 0;  ///< without the drawn form (or failed)
    unsigned drawn = 0;   ///< with the drawn form, as far as it is known yet
};

struct ImageQueue {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<ImageRequest> requests;
    std::vector<ImageResult> results;
    std::map<PictureKey, SharedPicture> decoded;
    /// By game id and generation. The visible range asks again for every cover it does not hold yet,
    /// so a cover still being decoded or waiting in `results` is asked for again: such a request is
    /// passed over, unless it wants the drawn form and none of the decodes on the way brings it.
    std::map<std::pair<std::int64_t, std::uint64_t>, CoverOnItsWay> on_its_way;
    bool stop = false;
};

/// Called by a worker after its result made the waiting list non-empty.
using ImageWake = std::function<void()>;
/// Decodes one cover file at its own size, when a test injects one; else the workers decode with
/// `media::decode_cover_file_within` for the request's box.
using CoverDecoder = std::function<std::expected<media::RgbPixelBuffer, std::string>(const std::filesystem::path&)>;

/// The UI's handle: releasing it stops the workers and joins them. A decode in progress finishes
/// first (the decoders' size limits bound it), so no worker is inside the image library while the
/// application object and the program's static objects go.
struct ImageWorkers {
    std::shared_ptr<ImageQueue> queue;
    std::vector<std::thread> threads;

    ImageWorkers() = default;
    explicit ImageWorkers(std::shared_ptr<ImageQueue> q) : queue(std::move(q)) {}
    ImageWorkers(const ImageWorkers&) = delete;
    ImageWorkers& operator=(const ImageWorkers&) = delete;
    ~ImageWorkers();
};

/// Starts max(count, 1) workers over a new queue. Fails with "image worker threads are
/// required" when a thread cannot be created.
std::expected<std::unique_ptr<ImageWorkers>, std::string> start_image_workers(
    std::filesystem::path data_folder, unsigned count, ImageWake wake, CoverDecoder decode = nullptr);

void image_queue_set_requests(ImageQueue& queue, std::vector<ImageRequest> requests);
/// The newest min(n, waiting) results, in the order they finished; wakes the workers.
std::vector<ImageResult> image_queue_take_results(ImageQueue& queue, std::size_t n);
bool image_queue_has_results(ImageQueue& queue);
/// Whether a decode of `game_id`'s cover for `generation` that brings the drawn form is still being
/// decoded or waits for the UI.
bool image_queue_drawn_form_coming(ImageQueue& queue, std::int64_t game_id, std::uint64_t generation);
void image_queue_shutdown(ImageQueue& queue);

/// One worker's loop until the queue stops.
void image_worker_loop(ImageQueue& queue, const std::filesystem::path& data_folder, const ImageWake& wake,
                       const CoverDecoder& decode);

}  // namespace velto::ui
