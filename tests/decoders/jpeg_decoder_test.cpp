#include "graphics/decoders/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "tests/decoders/test_images.h"

namespace kivra::decoders {
namespace {

using test::Bytes;

Bytes samples(int w, int h, int components) {
  Bytes s(static_cast<std::size_t>(w) * h * components);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>((i * 37) ^ (i / 7));
  return s;
}

// Colour and grey files read exactly as libjpeg-turbo's own decode of them.
TEST(JpegDecoder, MatchesTheLibrarysOwnDecode) {
  struct Case {
    int w, h, components;
    bool progressive;
  };
  const Case cases[] = {{17, 9, 3, false}, {17, 9, 3, true}, {8, 8, 1, false}, {33, 5, 1, true}, {1, 1, 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " comps " << c.components << " prog " << c.progressive);
    Bytes file = test::encode_jpeg(c.w, c.h, c.components, samples(c.w, c.h, c.components), 90, c.progressive);
    auto r = decode_jpeg(file, "a.jpg");
    ASSERT_TRUE(r.ok()) << r.status.text;
    EXPECT_FALSE(r.has_alpha);
    EXPECT_EQ(test::first_difference(test::picture_of(r), test::reference_jpeg(file)), "");
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) {
        std::uint32_t v = r.pixel(x, y);
        ASSERT_EQ(v >> 24, 0xFFu);
        if (c.components == 1) {
          ASSERT_EQ(v & 0xFF, (v >> 8) & 0xFF);
          ASSERT_EQ(v & 0xFF, (v >> 16) & 0xFF);
        }
      }
  }
}

// Four-component files hold inks; they read as the colours those inks make.
TEST(JpegDecoder, CmykReadsAsItsColours) {
  struct Ink {
    std::uint8_t c, m, y, k;  // amounts of ink, 255 = full
    std::uint32_t rgb;        // the colour it makes, 0xRRGGBB
  };
  const Ink inks[] = {{0, 0, 0, 0, 0xFFFFFF},   {255, 0, 0, 0, 0x00FFFF}, {0, 255, 0, 0, 0xFF00FF},
                      {0, 0, 255, 0, 0xFFFF00}, {0, 0, 0, 255, 0x000000}, {0, 0, 0, 128, 0x7F7F7F}};
  const int block = 16, w = block * 6, h = block;
  Bytes s(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Ink& ink = inks[x / block];
      std::uint8_t* p = &s[(static_cast<std::size_t>(y) * w + x) * 4];
      // Adobe's files (which libjpeg writes for CMYK) store inverted inks.
      p[0] = 255 - ink.c, p[1] = 255 - ink.m, p[2] = 255 - ink.y, p[3] = 255 - ink.k;
    }
  auto r = decode_jpeg(test::encode_jpeg(w, h, 4, s, 100), "cmyk.jpg");
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.has_alpha);
  for (int i = 0; i < 6; ++i) {
    std::uint32_t v = r.pixel(i * block + block / 2, block / 2);
    for (int ch = 0; ch < 3; ++ch) {
      int got = (v >> (8 * ch)) & 0xFF, want = (inks[i].rgb >> (8 * ch)) & 0xFF;
      EXPECT_NEAR(got, want, 4) << "ink " << i << " channel " << ch;
    }
    EXPECT_EQ(v >> 24, 0xFFu);
  }
}

TEST(JpegDecoder, FileEndingEarlyReadsAsIfItEndedThere) {
  Bytes file = test::encode_jpeg(64, 64, 3, samples(64, 64, 3), 90);
  std::size_t scan_start = 0;
  for (std::size_t i = 0; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == 0xDA) scan_start = i;
  ASSERT_GT(scan_start, 0u);
  const auto whole = test::reference_jpeg(file);
  for (std::size_t keep : {file.size() - 2, file.size() / 2, scan_start + 20}) {
    Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep));
    auto r = decode_jpeg(cut, "cut.jpg");
    ASSERT_TRUE(r.ok()) << keep;
    EXPECT_EQ(r.width, 64);
    EXPECT_EQ(r.height, 64);
    if (keep >= file.size() / 2) {
      EXPECT_EQ(r.pixel(0, 0), whole.at(0, 0)) << keep;
    }
  }
}

TEST(JpegDecoder, DamagedFilesFailQuietly) {
  Bytes file = test::encode_jpeg(16, 16, 3, samples(16, 16, 3), 90);
  Bytes no_frame(file.begin(), file.begin() + 20);
  Bytes garbage(300, 0x5A);
  Bytes bad_marker = file;
  bad_marker[2] = 0xFF;
  bad_marker[3] = 0x01;  // TEM where a marker segment is expected
  for (const Bytes& b : {Bytes{}, Bytes{0xFF, 0xD8}, no_frame, garbage}) {
    auto r = decode_jpeg(b, "bad.jpg");
    EXPECT_EQ(r.status.kind, DecodeStatus::Kind::quiet) << b.size();
  }
  (void)decode_jpeg(bad_marker, "bad.jpg");  // whatever it gives, it returns
}

// A second frame header after the first scan of a progressive file: the
// library stores its size (here a height of 0) before it finds the header
// is one too many and fails. The decode must fail, not hand back a picture
// it never wrote.
TEST(JpegDecoder, SecondFrameHeaderFailsTheDecode) {
  Bytes file = test::encode_jpeg(16, 16, 3, samples(16, 16, 3), 90, true);
  std::size_t second_scan = 0;
  for (std::size_t i = 0, seen = 0; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == 0xDA && ++seen == 2) {
      second_scan = i;
      break;
    }
  ASSERT_NE(second_scan, 0u);
  const Bytes sof = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x00, 0x00, 0x10, 0x03,
                     0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(second_scan), sof.begin(), sof.end());
  std::vector<std::uint8_t> recycled(pixel_buffer_bytes(16, 16), 0x11);
  auto r = decode_jpeg(file, "twice.jpg", std::move(recycled));
  EXPECT_EQ(r.status.kind, DecodeStatus::Kind::quiet);
  EXPECT_EQ(r.width, 0);
}

// A progressive file may repeat refinement scans without end; past the
// scan limit the decode stops.
TEST(JpegDecoder, ScanCountIsBounded) {
  const int w = 8, h = 8;
  Bytes grey = samples(w, h, 1);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long mem_size = 0;
  jpeg_mem_dest(&c, &mem, &mem_size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  // DC first, then every AC coefficient alone at 13 bits of successive
  // approximation: 1 + 63 * 11 scans.
  std::vector<jpeg_scan_info> scans;
  scans.push_back({1, {0}, 0, 0, 0, 0});
  for (int k = 1; k < 64; ++k) {
    scans.push_back({1, {0}, k, k, 0, 10});
    for (int al = 9; al >= 0; --al) scans.push_back({1, {0}, k, k, al + 1, al});
  }
  ASSERT_GT(static_cast<int>(scans.size()), kJpegScanLimit);
  c.scan_info = scans.data();
  c.num_scans = static_cast<int>(scans.size());
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < h; ++y) {
    JSAMPROW row = grey.data() + y * w;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  Bytes file(mem, mem + mem_size);
  jpeg_destroy_compress(&c);
  std::free(mem);

  EXPECT_EQ(test::reference_jpeg(file).width, w);  // a valid file...
  EXPECT_FALSE(decode_jpeg(file, "scans.jpg").ok());  // ...that we refuse to spend time on
}

}  // namespace
}  // namespace kivra::decoders
