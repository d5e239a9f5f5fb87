// Writing the test videos.
#include "video_files.hpp"

#include "media/av_error.hpp"
#include "support/av_encode.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstring>

namespace velto::media::testing {

// Encodes generated grey frames and muxes them into a file. Setup, the frame loop, the flush and
// the trailer share rc: once it is negative the later steps are skipped and control falls through
// to the cleanup, which releases everything.
std::string encode_video(const std::filesystem::path& path, int width, int height, int frames) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) return "no MPEG-4 encoder";
    AVFormatContext* format = nullptr;
    int rc = avformat_alloc_output_context2(&format, nullptr, nullptr, path.c_str());
    if (rc < 0) return av_error_text(rc);
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = width;
    context->height = height;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = {1, 30};
    context->framerate = {30, 1};
    context->gop_size = 10;
    // Such containers keep the codec headers in the file header, not in the packets; the encoder
    // must know before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(context, codec, nullptr);
    if (rc >= 0) rc = avcodec_parameters_from_context(stream->codecpar, context);
    stream->time_base = context->time_base;
    if (rc >= 0) rc = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (rc >= 0) rc = avformat_write_header(format, nullptr);
    AVFrame* frame = av_frame_alloc();
    for (int i = 0; rc >= 0 && i < frames; ++i) {
        // Drops the last frame's buffer and resets the fields, so format and size are set again.
        av_frame_unref(frame);
        frame->format = context->pix_fmt;
        frame->width = width;
        frame->height = height;
        rc = av_frame_get_buffer(frame, 0);
        if (rc < 0) break;
        // With 10 frames, luma runs 16, 36, up to 196.
        const int luma = 16 + 200 * i / frames;
        for (int y = 0; y < height; ++y) std::memset(frame->data[0] + y * frame->linesize[0], luma, width);
        // 4:2:0 chroma planes have half the width and height; 128 is neutral, which keeps the
        // picture grey.
        for (int plane = 1; plane < 3; ++plane) {
            for (int y = 0; y < height / 2; ++y) std::memset(frame->data[plane] + y * frame->linesize[plane], 128, width / 2);
        }
        frame->pts = i;
        rc = velto::testing::write_packets(context, format, stream, frame);
    }
    // A null frame drains the packets the encoder still holds, which must precede the trailer.
    if (rc >= 0) rc = velto::testing::write_packets(context, format, stream, nullptr);
    if (rc >= 0) rc = av_write_trailer(format);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    // Null if the file was never opened; avformat_free_context does not close it.
    if (format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
    return rc < 0 ? av_error_text(rc) : std::string();
}

}  // namespace velto::media::testing
