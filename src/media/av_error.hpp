// FFmpeg's own text for one of its error codes, as the decoders put it into their failure messages.
#pragma once

extern "C" {
#include <libavutil/error.h>
}

#include <string>

namespace velto::media {

inline std::string av_error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace velto::media
