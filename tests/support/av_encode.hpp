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

/// Ends a file being written: flushes the encoder and writes the trailer unless `rc` already holds an
/// error, then frees the frame, the encoder and the file. FFmpeg's error code or 0.
inline int finish_file(int rc, AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVFrame* frame) {
    if (rc >= 0) rc = write_packets(codec, format, stream, nullptr);
    if (rc >= 0) rc = av_write_trailer(format);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
    return rc;
}

}  // namespace velto::testing
