#include "tools/movie_fixtures/theora_fixture.h"

#include <theora/theoraenc.h>

#include <cstring>
#include <stdexcept>

namespace kivra::movie_fixtures {
namespace {

// The band below the barcode starts here.
int band_top(int height) { return height * 3 / 4; }

std::uint8_t luma_at(const TheoraMovie& m, int frame, int x, int y) {
  const int px = x - m.pic_x, py = y - m.pic_y;
  if (px < 0 || py < 0 || px >= m.width || py >= m.height) return 81;  // red with the chroma below
  if (py >= band_top(m.height)) return 128;
  const int bit = px * barcode_bits / m.width;
  return (frame >> (barcode_bits - 1 - bit) & 1) ? 235 : 16;
}

void append_page(std::vector<std::uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<std::uint8_t> make_theora_movie(const TheoraMovie& m) {
  th_info info;
  th_info_init(&info);
  info.frame_width = static_cast<unsigned>((m.pic_x + m.width + 15) & ~15);
  info.frame_height = static_cast<unsigned>((m.pic_y + m.height + 15) & ~15);
  info.pic_width = static_cast<unsigned>(m.width);
  info.pic_height = static_cast<unsigned>(m.height);
  info.pic_x = static_cast<unsigned>(m.pic_x);
  info.pic_y = static_cast<unsigned>(m.pic_y);
  info.colorspace = TH_CS_UNSPECIFIED;
  info.pixel_fmt = TH_PF_420;
  info.target_bitrate = 0;
  info.quality = m.quality;
  info.fps_numerator = static_cast<ogg_uint32_t>(m.fps);
  info.fps_denominator = 1;
  info.aspect_numerator = info.aspect_denominator = 1;
  th_enc_ctx* enc = th_encode_alloc(&info);
  if (!enc) throw std::runtime_error("libtheora refused the fixture's settings");
  int every = m.keyframe_every;
  th_encode_ctl(enc, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &every, sizeof every);

  ogg_stream_state os;
  ogg_stream_init(&os, 0x4b56);
  std::vector<std::uint8_t> out;
  ogg_page page;
  ogg_packet packet;
  th_comment comment;
  th_comment_init(&comment);
  bool first = true;
  while (th_encode_flushheader(enc, &comment, &packet) > 0) {
    ogg_stream_packetin(&os, &packet);
    if (first && ogg_stream_flush(&os, &page)) append_page(out, page);  // the first page holds only the first header
    first = false;
  }
  while (ogg_stream_flush(&os, &page)) append_page(out, page);
  th_comment_clear(&comment);

  const int fw = static_cast<int>(info.frame_width), fh = static_cast<int>(info.frame_height);
  std::vector<std::uint8_t> y(static_cast<std::size_t>(fw * fh)), cb(static_cast<std::size_t>(fw * fh / 4)),
      cr(cb.size());
  for (int f = 0; f < m.frames; ++f) {
    for (int row = 0; row < fh; ++row)
      for (int col = 0; col < fw; ++col) y[static_cast<std::size_t>(row * fw + col)] = luma_at(m, f, col, row);
    for (int row = 0; row < fh / 2; ++row)
      for (int col = 0; col < fw / 2; ++col) {
        const int px = col * 2 - m.pic_x, py = row * 2 - m.pic_y;
        const bool inside = px >= 0 && py >= 0 && px < m.width && py < m.height;
        cb[static_cast<std::size_t>(row * fw / 2 + col)] = inside ? 128 : 90;
        cr[static_cast<std::size_t>(row * fw / 2 + col)] = inside ? 128 : 240;
      }
    th_ycbcr_buffer buffer;
    buffer[0] = {fw, fh, fw, y.data()};
    buffer[1] = {fw / 2, fh / 2, fw / 2, cb.data()};
    buffer[2] = {fw / 2, fh / 2, fw / 2, cr.data()};
    if (th_encode_ycbcr_in(enc, buffer) != 0) {
      th_encode_free(enc);
      ogg_stream_clear(&os);
      throw std::runtime_error("libtheora refused a fixture frame");
    }
    while (th_encode_packetout(enc, f == m.frames - 1, &packet) > 0) {
      ogg_stream_packetin(&os, &packet);
      while (ogg_stream_pageout(&os, &page)) append_page(out, page);
    }
  }
  while (ogg_stream_flush(&os, &page)) append_page(out, page);
  ogg_stream_clear(&os);
  th_encode_free(enc);
  th_info_clear(&info);
  return out;
}

int read_barcode(const std::uint8_t* bgra, std::size_t stride, int width, int height) {
  auto grey = [&](int x, int y) {
    const std::uint8_t* p = bgra + stride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) * 4;
    return (p[0] + p[1] + p[2]) / 3;
  };
  const int band = band_top(height);
  const int band_y = (band + height) / 2;
  for (int x = width / 8; x < width; x += width / 4)
    if (grey(x, band_y) < 100 || grey(x, band_y) > 160) return -1;
  int value = 0;
  for (int bit = 0; bit < barcode_bits; ++bit) {
    const int x = (2 * bit + 1) * width / (2 * barcode_bits);
    int sum = 0;
    for (int y = band / 4; y < band * 3 / 4; ++y) sum += grey(x, y);
    const int mean = sum / (band * 3 / 4 - band / 4);
    if (mean > 90 && mean < 170) return -1;  // neither black nor white
    value = value << 1 | (mean >= 170 ? 1 : 0);
  }
  return value;
}

}  // namespace kivra::movie_fixtures
