// What the test files made through FFmpeg share: handing frames to an encoder and writing what it gives back.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace velto::testing {

/// Sends `frame` (null to flush) and writes every packet the encoder gives back; FFmpeg's error code
/// or 0.
inline int write_packets(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVFrame* frame) {
    int rc = avcodec_send_frame(codec, frame);
    if (rc < 0) return rc;
    AVPacket* packet = av_packet_alloc();
    while ((rc = avcodec_receive_packet(codec, packet)) == 0) {
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        rc = av_interleaved_write_frame(format, packet);
        if (rc < 0) break;
    }
    av_packet_free(&packet);
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF ? 0 : rc;
}

}  // namespace velto::testing
