#include "movie/theora_reader.h"

#include <theora/theoradec.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "movie/ycbcr_to_bgra.h"

namespace kivra::movie {

struct TheoraReader::Decoder {
  th_info info{};
  th_dec_ctx* context = nullptr;
  Decoder() { th_info_init(&info); }
  ~Decoder() {
    if (context) th_decode_free(context);
    th_info_clear(&info);
  }
};

namespace {

// The pages of the file one at a time, fed to libogg in pieces.
class PageSource {
public:
  explicit PageSource(std::span<const std::uint8_t> file) : file_(file) { ogg_sync_init(&sync_); }
  ~PageSource() { ogg_sync_clear(&sync_); }
  bool next(ogg_page& page) {
    for (;;) {
      const int r = ogg_sync_pageout(&sync_, &page);
      if (r > 0) return true;
      if (r < 0) continue;  // skipped bytes that were no page
      if (at_ >= file_.size()) return false;
      const std::size_t n = std::min<std::size_t>(file_.size() - at_, 1 << 16);
      char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(n));
      if (!buffer) return false;
      std::memcpy(buffer, file_.data() + at_, n);
      ogg_sync_wrote(&sync_, static_cast<long>(n));
      at_ += n;
    }
  }

private:
  std::span<const std::uint8_t> file_;
  std::size_t at_ = 0;
  ogg_sync_state sync_{};
};

struct Streams {
  std::map<int, ogg_stream_state> by_serial;
  ~Streams() {
    for (auto& [serial, s] : by_serial) ogg_stream_clear(&s);
  }
};

constexpr std::size_t max_frames = 1 << 22;

}  // namespace

TheoraReader::~TheoraReader() = default;

std::unique_ptr<TheoraReader> TheoraReader::open(std::span<const std::uint8_t> file, std::string& error) {
  std::unique_ptr<TheoraReader> r(new TheoraReader());
  r->decoder_ = std::make_unique<Decoder>();
  Decoder& d = *r->decoder_;
  th_comment comment;
  th_comment_init(&comment);
  th_setup_info* setup = nullptr;
  struct Cleanup {
    th_comment& c;
    th_setup_info*& s;
    ~Cleanup() {
      th_comment_clear(&c);
      if (s) th_setup_free(s);
    }
  } cleanup{comment, setup};

  PageSource pages(file);
  Streams streams;
  int theora_serial = -1;
  bool headers_done = false;
  std::vector<int> refused;  // streams that are not Theora
  ogg_page page;
  while (pages.next(page)) {
    const int serial = ogg_page_serialno(&page);
    auto it = streams.by_serial.find(serial);
    if (it == streams.by_serial.end()) {
      if (!ogg_page_bos(&page) || theora_serial >= 0) continue;  // a stream we do not read
      ogg_stream_state s;
      if (ogg_stream_init(&s, serial) != 0) continue;
      it = streams.by_serial.emplace(serial, s).first;
    }
    if (theora_serial >= 0 && serial != theora_serial) continue;
    if (std::find(refused.begin(), refused.end(), serial) != refused.end()) continue;
    if (ogg_stream_pagein(&it->second, &page) != 0) continue;
    ogg_packet packet;
    for (;;) {
      const int got = ogg_stream_packetout(&it->second, &packet);
      if (got == 0) break;
      if (got < 0) continue;  // a gap in the stream
      if (!headers_done) {
        const int h = th_decode_headerin(&d.info, &comment, &setup, &packet);
        if (h > 0) {
          theora_serial = serial;
          continue;
        }
        if (theora_serial != serial) {
          // The first packet of another kind of stream.
          refused.push_back(serial);
          break;
        }
        if (h < 0) {
          error = "the movie's Theora headers are damaged";
          return nullptr;
        }
        headers_done = true;  // h == 0: the first picture packet
        if (!setup) {
          error = "the movie's Theora headers are incomplete";
          return nullptr;
        }
      }
      if (r->packets_.size() >= max_frames) {
        error = "the movie has too many frames";
        return nullptr;
      }
      Packet p;
      p.bytes.assign(packet.packet, packet.packet + packet.bytes);
      const int previous = r->packets_.empty() ? -1 : r->packets_.back().keyframe_at_or_before;
      p.keyframe_at_or_before =
          th_packet_iskeyframe(&packet) == 1 ? static_cast<int>(r->packets_.size()) : previous;
      r->packets_.push_back(std::move(p));
    }
  }
  if (theora_serial < 0) {
    error = "the file holds no Theora video";
    return nullptr;
  }
  if (!headers_done && !setup) {
    error = "the movie's Theora headers are incomplete";
    return nullptr;
  }
  const th_info& info = d.info;
  const std::uint64_t w = info.pic_width, h = info.pic_height;
  if (w == 0 || h == 0 || w > max_movie_side || h > max_movie_side || w * h * 4 > max_movie_pixel_bytes ||
      std::uint64_t{info.pic_x} + w > info.frame_width || std::uint64_t{info.pic_y} + h > info.frame_height ||
      info.frame_width > max_movie_side + 512 || info.frame_height > max_movie_side + 512) {
    error = "the movie's picture size " + std::to_string(w) + "x" + std::to_string(h) + " is not supported";
    return nullptr;
  }
  if (info.pixel_fmt != TH_PF_420 && info.pixel_fmt != TH_PF_422 && info.pixel_fmt != TH_PF_444) {
    error = "the movie's pixel format is not supported";
    return nullptr;
  }
  d.context = th_decode_alloc(&d.info, setup);
  if (!d.context) {
    error = "the movie's Theora decoder could not start";
    return nullptr;
  }
  r->width_ = static_cast<int>(w);
  r->height_ = static_cast<int>(h);
  r->fps_ = info.fps_denominator ? double(info.fps_numerator) / info.fps_denominator : 0.0;
  r->pixels_.assign(static_cast<std::size_t>(w * h * 4), 0);
  return r;
}

bool TheoraReader::feed(int index) {
  Packet& p = packets_[static_cast<std::size_t>(index)];
  ogg_packet op{};
  op.packet = p.bytes.data();
  op.bytes = static_cast<long>(p.bytes.size());
  op.granulepos = -1;
  op.packetno = index + 3;
  const int r = th_decode_packetin(decoder_->context, &op, nullptr);
  decoded_ = index;
  return r == 0 || r == TH_DUPFRAME;
}

bool TheoraReader::decode(int index) {
  if (index < 0 || index >= frame_count() || index == shown_) return false;
  const int key = packets_[static_cast<std::size_t>(index)].keyframe_at_or_before;
  int from = decoded_ + 1;
  if (index < decoded_ || (key > decoded_) || decoded_ < 0) from = std::max(key, 0);
  bool ok = true;
  for (int i = from; i <= index; ++i) ok = feed(i) && ok;
  if (!ok && key < 0) return false;  // nothing decodable before the first keyframe
  th_ycbcr_buffer planes;
  if (th_decode_ycbcr_out(decoder_->context, planes) != 0) return false;
  const th_info& info = decoder_->info;
  YCbCrPicture picture;
  picture.y = {planes[0].data, planes[0].stride};
  picture.cb = {planes[1].data, planes[1].stride};
  picture.cr = {planes[2].data, planes[2].stride};
  picture.chroma_shift_x = info.pixel_fmt == TH_PF_444 ? 0 : 1;
  picture.chroma_shift_y = info.pixel_fmt == TH_PF_420 ? 1 : 0;
  ycbcr_to_bgra(picture, static_cast<int>(info.pic_x), static_cast<int>(info.pic_y), width_, height_,
                pixels_.data(), static_cast<std::size_t>(width_) * 4);
  shown_ = index;
  return true;
}

}  // namespace kivra::movie
