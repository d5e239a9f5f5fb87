// Previews of the covers SteamGridDB offers: each candidate's thumbnail downloaded, decoded and
// scaled to fill 200 x 300, cut in the middle. Runs on the cover search's thread.
#pragma once

#include "media/image_decode.hpp"
#include "net/http_client.hpp"
#include "steam/art_sources.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace velto::screens {

inline constexpr int PREVIEW_WIDTH = 200;
inline constexpr int PREVIEW_HEIGHT = 300;
/// The largest thumbnail body read for a preview: 4 MiB.
inline constexpr std::size_t PREVIEW_BODY_LIMIT = 4 * 1024 * 1024;
/// The widest and tallest thumbnail decoded for a preview.
inline constexpr std::uint32_t PREVIEW_MAX_SIDE = 4096;

/// How a picture of `width` x `height` becomes a preview: the size it is scaled to, and the first
/// column and row of the 200 x 300 cut.
struct PreviewCut {
    int scaled_width = 0;
    int scaled_height = 0;
    int x = 0;
    int y = 0;
    bool operator==(const PreviewCut&) const = default;
};
PreviewCut preview_cut(int width, int height);

/// Whether an address an answer gave may be fetched: https, or plain http to this machine.
bool answer_address_allowed(std::string_view address);

/// The preview of the picture at `address`; none when it cannot be fetched or decoded.
std::optional<media::RgbPixelBuffer> fetch_cover_preview(net::HttpGet& http, std::string_view address);
/// One preview (or none) per candidate, fetched one after another, in the candidates' order.
std::vector<std::optional<media::RgbPixelBuffer>> fetch_cover_previews(const std::vector<steam::SteamGridDbImage>& candidates,
                                                                        net::HttpGet& http);

}  // namespace velto::screens
