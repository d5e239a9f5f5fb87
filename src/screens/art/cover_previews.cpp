// Cover previews. The thumbnail's address comes from SteamGridDB's answer, so it is checked, its
// body is capped and its declared size bounded before anything is decoded.
#include "screens/art/cover_previews.hpp"

#include "net/service_base.hpp"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace velto::screens {

PreviewCut preview_cut(int width, int height) {
    const double factor = std::max(static_cast<double>(PREVIEW_WIDTH) / width, static_cast<double>(PREVIEW_HEIGHT) / height);
    PreviewCut cut;
    cut.scaled_width = std::max(1, static_cast<int>(std::lround(width * factor)));
    cut.scaled_height = std::max(1, static_cast<int>(std::lround(height * factor)));
    // Relatively taller than 2:3: rows are cut from the middle; otherwise columns.
    if (static_cast<long long>(PREVIEW_WIDTH) * cut.scaled_height > static_cast<long long>(PREVIEW_HEIGHT) * cut.scaled_width) {
        cut.y = (cut.scaled_height - PREVIEW_HEIGHT) / 2;
    } else {
        cut.x = (cut.scaled_width - PREVIEW_WIDTH) / 2;
    }
    return cut;
}

bool answer_address_allowed(std::string_view address) {
    // The base rule fits a whole address once its path, query and fragment are set aside.
    const auto scheme_end = address.find("://");
    if (scheme_end == std::string_view::npos) return false;
    const auto host_end = address.find_first_of("/?#", scheme_end + 3);
    return net::accepted_service_base(address.substr(0, host_end)).has_value();
}

std::optional<media::RgbPixelBuffer> fetch_cover_preview(net::HttpGet& http, std::string_view address) {
    if (!answer_address_allowed(address)) return std::nullopt;
    auto answer = http.http_get(address, PREVIEW_BODY_LIMIT);
    if (!answer || answer->status != 200) return std::nullopt;
    auto size = media::read_image_size(answer->body);
    if (!size || size->width == 0 || size->height == 0 || size->width > PREVIEW_MAX_SIDE || size->height > PREVIEW_MAX_SIDE)
        return std::nullopt;
    auto image = media::decode_downloaded_image(answer->body);
    if (!image || image->isNull()) return std::nullopt;
    const PreviewCut cut = preview_cut(image->width(), image->height());
    const QImage scaled = image->scaled(cut.scaled_width, cut.scaled_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return media::rgb_pixels(scaled.copy(cut.x, cut.y, PREVIEW_WIDTH, PREVIEW_HEIGHT));
}

std::vector<std::optional<media::RgbPixelBuffer>> fetch_cover_previews(const std::vector<steam::SteamGridDbImage>& candidates,
                                                                        net::HttpGet& http) {
    std::vector<std::optional<media::RgbPixelBuffer>> previews;
    previews.reserve(candidates.size());
    for (const steam::SteamGridDbImage& candidate : candidates) previews.push_back(fetch_cover_preview(http, candidate.thumb));
    return previews;
}

}  // namespace velto::screens
