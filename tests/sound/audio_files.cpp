// Writing the test's sound files.
#include "sound/audio_files.hpp"

#include "media/av_error.hpp"
#include "support/av_encode.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <vector>

namespace velto::sound::testing {

namespace {

// Sample i of a 440 Hz sine at half of full scale. At 44100 Hz one period is about 100 samples.
double tone(long i, int rate) { return 0.5 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate); }

// Writes the lowest byte first, as WAV requires, whatever the machine's own byte order. 44100 is
// 0xAC44, so with 4 bytes it goes out as 44 AC 00 00.
void put_le(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

void write_wav(const std::filesystem::path& path, double seconds, int rate) {
    const auto samples = static_cast<std::uint32_t>(seconds * rate);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus 2 bytes a sample.
    put_le(out, 36 + samples * 2, 4);
    out.write("WAVEfmt ", 8);
    put_le(out, 16, 4);
    put_le(out, 1, 2);  // PCM
    put_le(out, 1, 2);  // mono
    put_le(out, static_cast<std::uint32_t>(rate), 4);
    put_le(out, static_cast<std::uint32_t>(rate) * 2, 4);
    put_le(out, 2, 2);
    put_le(out, 16, 2);
    out.write("data", 4);
    put_le(out, samples * 2, 4);
    for (std::uint32_t i = 0; i < samples; ++i) {
        // The step through int16_t keeps the two's-complement bits of negative samples: -1 becomes
        // 0xFFFF.
        put_le(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(tone(i, rate) * 32767)), 2);
    }
}

// After the container is allocated, rc carries the first failure: later steps are skipped, but
// control still reaches the cleanup at the end.
std::string encode_tone(const std::filesystem::path& path, const char* encoder, double seconds) {
    constexpr int rate = 44100;
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (!codec) return std::string("no encoder ") + encoder;
    AVFormatContext* format = nullptr;
    int rc = avformat_alloc_output_context2(&format, nullptr, nullptr, path.c_str());
    if (rc < 0) return media::av_error_text(rc);
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->sample_rate = rate;
    av_channel_layout_default(&context->ch_layout, 1);
    context->sample_fmt = codec->sample_fmts[0];
    context->time_base = {1, rate};
    // Such containers keep the codec's headers in the file header, and the encoder must know this
    // before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(context, codec, nullptr);
    if (rc >= 0) rc = avcodec_parameters_from_context(stream->codecpar, context);
    stream->time_base = context->time_base;
    if (rc >= 0) rc = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (rc >= 0) rc = avformat_write_header(format, nullptr);
    AVFrame* frame = av_frame_alloc();
    // A frame size of 0 means that the encoder takes frames of any length.
    const int frame_size = context->frame_size > 0 ? context->frame_size : 1024;
    const long total = static_cast<long>(seconds * rate);
    for (long start = 0; rc >= 0 && start < total; start += frame_size) {
        // Drops the last round's buffer, which the encoder may still reference; a new one is
        // allocated below.
        av_frame_unref(frame);
        // The last frame may be short: one second in frames of 1024 ends with 68 samples.
        frame->nb_samples = static_cast<int>(std::min<long>(frame_size, total - start));
        frame->format = context->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
        rc = av_frame_get_buffer(frame, 0);
        if (rc < 0) break;
        for (int i = 0; i < frame->nb_samples; ++i) {
            const double value = tone(start + i, rate);
            switch (context->sample_fmt) {
            case AV_SAMPLE_FMT_S16: reinterpret_cast<std::int16_t*>(frame->data[0])[i] = static_cast<std::int16_t>(value * 32767); break;
            case AV_SAMPLE_FMT_S32: reinterpret_cast<std::int32_t*>(frame->data[0])[i] = static_cast<std::int32_t>(value * 2147483647.0); break;
            // With one channel, packed and planar float look the same in data[0].
            default: reinterpret_cast<float*>(frame->data[0])[i] = static_cast<float>(value); break;
            }
        }
        // Timestamps count samples, matching the time base of 1/rate.
        frame->pts = start;
        rc = velto::testing::write_packets(context, format, stream, frame);
    }
    // A null frame drains the packets still held in the encoder, which must be written before the
    // trailer.
    if (rc >= 0) rc = velto::testing::write_packets(context, format, stream, nullptr);
    if (rc >= 0) rc = av_write_trailer(format);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    // pb stays null if the file was never opened. It is closed first because freeing the format
    // context doesn't close it.
    if (format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
    return rc < 0 ? media::av_error_text(rc) : std::string();
}

}  // namespace velto::sound::testing
