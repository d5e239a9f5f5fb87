// Decoding with libavformat and libavcodec, resampling with libswresample. The source decodes as
// the output pulls, so a long track never sits in memory whole.
#include "sound/decoder.hpp"

#include "media/av_error.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace velto::sound {

namespace {

// Turns an audio file into interleaved stereo float samples on demand. Opening sets up the
// demuxer, decoder and resampler and decodes a first block; after that, each read copies from the
// pending block and decodes another when it runs out. Packets go from the file to the decoder,
// frames from the decoder to the resampler, and the result replaces the pending block. Two flags
// carry the ending: one says the decoder is being drained, the other that nothing more will come.
// It has no locking, so calls must not overlap.
class FileSource final : public Source {
public:
    // The free functions accept pointers that are still null, so this also cleans up after an open
    // that failed halfway.
    ~FileSource() override {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        swr_free(&resampler_);
        avcodec_free_context(&codec_);
        avformat_close_input(&format_);
    }

    std::expected<void, std::string> open(const std::filesystem::path& path) {
        int rc = avformat_open_input(&format_, path.c_str(), nullptr, nullptr);
        if (rc < 0) return std::unexpected(media::av_error_text(rc));
        rc = avformat_find_stream_info(format_, nullptr);
        if (rc < 0) return std::unexpected(media::av_error_text(rc));
        const AVCodec* decoder = nullptr;
        // Returns the stream's index or a negative error code, and picks the matching decoder in
        // the same call.
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream_ < 0) return std::unexpected(media::av_error_text(stream_));
        codec_ = avcodec_alloc_context3(decoder);
        if (!codec_) return std::unexpected(std::string("out of memory"));
        rc = avcodec_parameters_to_context(codec_, format_->streams[stream_]->codecpar);
        if (rc >= 0) rc = avcodec_open2(codec_, decoder, nullptr);
        if (rc < 0) return std::unexpected(media::av_error_text(rc));
        // Some files give only a channel count. The resampler needs a real layout, so the usual
        // one for that count is filled in, such as stereo for 2.
        if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_default(&codec_->ch_layout, codec_->ch_layout.nb_channels);
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        rc = swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_FLT, SAMPLE_RATE, &codec_->ch_layout,
                                 codec_->sample_fmt, codec_->sample_rate, 0, nullptr);
        if (rc >= 0) rc = swr_init(resampler_);
        if (rc < 0) return std::unexpected(media::av_error_text(rc));
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!packet_ || !frame_) return std::unexpected(std::string("out of memory"));
        // A file that is damaged from the start fails here rather than playing as silence.
        if (!decode_more()) return std::unexpected(error_.empty() ? std::string("no sound in the file") : error_);
        return {};
    }

    // Returns sample frames, not floats: 1024 floats of stereo are 512. A result smaller than the
    // request means that the sound has ended or decoding failed.
    std::size_t read(std::span<float> out) override {
        std::size_t written = 0;
        while (written < out.size()) {
            if (pending_pos_ == pending_.size() && !decode_more()) break;
            const std::size_t n = std::min(out.size() - written, pending_.size() - pending_pos_);
            std::memcpy(out.data() + written, pending_.data() + pending_pos_, n * sizeof(float));
            written += n;
            pending_pos_ += n;
        }
        return written / CHANNELS;
    }

private:
    // Decodes until some samples are pending; false at the end of the stream or on an error.
    bool decode_more() {
        // Both callers come here only with an empty or fully consumed block, so no unplayed
        // samples are dropped.
        pending_.clear();
        pending_pos_ = 0;
        while (!finished_) {
            const int rc = avcodec_receive_frame(codec_, frame_);
            if (rc == 0) {
                convert(frame_->extended_data, frame_->nb_samples);
                av_frame_unref(frame_);
                // The resampler may keep a short frame's samples back for its filter; then the
                // loop goes on to the next frame.
                if (!pending_.empty()) return true;
                continue;
            }
            // A drained decoder that asks for more input has nothing left either.
            if (rc == AVERROR_EOF || (rc == AVERROR(EAGAIN) && draining_)) {
                finished_ = true;
                convert(nullptr, 0);  // what the resampler still holds
                return !pending_.empty();
            }
            if (rc != AVERROR(EAGAIN)) return fail(rc);
            const int read = av_read_frame(format_, packet_);
            if (read == AVERROR_EOF) {
                draining_ = true;
                // A null packet tells the decoder that no more input follows, so it hands out the
                // frames it still holds.
                avcodec_send_packet(codec_, nullptr);
                continue;
            }
            if (read < 0) return fail(read);
            // Packets of other streams, such as cover art, count as sent, and every packet is
            // released either way.
            const int sent = packet_->stream_index == stream_ ? avcodec_send_packet(codec_, packet_) : 0;
            av_packet_unref(packet_);
            // A damaged packet in the middle is skipped; the decoder picks up at the next one.
            if (sent < 0 && sent != AVERROR_INVALIDDATA) return fail(sent);
        }
        return false;
    }

    // The capacity is an upper bound, so the block is sized for it and then cut to what came out:
    // room for 1100 frames with 1024 converted shrinks from 2200 floats to 2048. A conversion
    // error leaves the block empty.
    void convert(const std::uint8_t* const* input, int samples) {
        const int capacity = swr_get_out_samples(resampler_, samples);
        if (capacity <= 0) return;
        pending_.resize(static_cast<std::size_t>(capacity) * CHANNELS);
        auto* out = reinterpret_cast<std::uint8_t*>(pending_.data());
        const int converted = swr_convert(resampler_, &out, capacity, const_cast<const std::uint8_t**>(input), samples);
        pending_.resize(static_cast<std::size_t>(std::max(converted, 0)) * CHANNELS);
    }

    bool fail(int code) {
        error_ = media::av_error_text(code);
        // Makes the failure final: later calls to decode_more return false without touching the
        // decoder again.
        finished_ = true;
        return false;
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    std::vector<float> pending_;
    // Index of the next unread float, never past the block's size; equal to it when the block is
    // used up.
    std::size_t pending_pos_ = 0;
    bool draining_ = false;
    bool finished_ = false;
    std::string error_;
};

}  // namespace

std::expected<std::unique_ptr<Source>, std::string> open_music_source(const std::filesystem::path& path) {
    auto source = std::make_unique<FileSource>();
    if (auto opened = source->open(path); !opened) return std::unexpected(std::move(opened.error()));
    return source;
}

}  // namespace velto::sound
