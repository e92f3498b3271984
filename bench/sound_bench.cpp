// Sound: how many seconds of audio the mixer produces per second of
// processor time with 32 voices playing at once (mixed rates, panned,
// resampled: RATIO mix32_realtime, to stay far above 1 on a slow machine),
// an Ogg Vorbis half-buffer fill with the decoder kept open against one that
// reopens the file for every fill (the same samples), and three minutes of
// IMA ADPCM converted against copying the same length of plain PCM.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "sound/laws.h"
#include "sound/mixer.h"
#include "sound/section_reader.h"
#include "sound/stream_decoder.h"
#include "sound/wav_codecs.h"
#include "tools/audio_fixtures/audio_fixtures.h"

namespace {

namespace fx = kivra::audio_fixtures;
using namespace kivra::sound;

double process_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<std::uint8_t> as_bytes(const std::vector<std::int16_t>& s) {
  std::vector<std::uint8_t> b(s.size() * 2);
  std::memcpy(b.data(), s.data(), b.size());
  return b;
}

// Seconds of 44.1 kHz stereo output per second of processor time, the best
// of a few rounds.
double mix32_realtime() {
  Mixer mixer(44100);
  std::vector<std::shared_ptr<Voice>> voices;
  const std::uint32_t rates[] = {11025, 22050, 32000, 44100, 48000};
  for (int i = 0; i < 32; ++i) {
    const std::uint32_t rate = rates[i % 5];
    const int channels = 1 + i % 2;
    auto v = mixer.create(PcmFormat::of(static_cast<std::uint16_t>(channels), rate, 16));
    mixer.write(*v, 0, as_bytes(fx::tone(rate, channels, static_cast<int>(rate), 220.0 + 30 * i, 4000)));
    mixer.set_volume(*v, volume_mb(96 + 5 * i));
    mixer.set_pan(*v, pan_mb(16 * i));
    mixer.set_frequency(*v, speed_frequency(160 + 9 * i, rate));  // never 256
    mixer.play(*v, true);
    voices.push_back(v);
  }
  std::vector<std::int16_t> out(1024 * 2);
  const std::size_t blocks = 44100 * 20 / 1024;  // about 20 s of output a round
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    const double t0 = process_seconds();
    for (std::size_t b = 0; b < blocks; ++b) mixer.mix(out.data(), 1024);
    const double spent = process_seconds() - t0;
    best = std::max(best, static_cast<double>(blocks * 1024) / 44100.0 / spent);
  }
  return best;
}

// Milliseconds per half-second fill over a whole tune, and a check sum of
// the samples so both ways are seen to give the same.
struct FillRun {
  double ms_per_fill;
  std::uint64_t sum;
};
FillRun ogg_fills(const std::shared_ptr<const std::vector<std::uint8_t>>& file, bool reopen) {
  FillRun run{1e30, 0};
  for (int round = 0; round < 3; ++round) {
    SoundOpen o = open_ogg_stream(file, reopen);
    if (!o.decoder) {
      std::fprintf(stderr, "ogg fixture refused: %s\n", o.reason.c_str());
      return run;
    }
    const PcmFormat f = o.decoder->format();
    SectionReader r(std::move(o.decoder));
    r.end_point_ms = r.decoder().length_ms();
    r.remaining_loops = 1;
    r.seek(0);
    std::vector<std::uint8_t> half(f.bytes_per_second / 2 / f.block * f.block);
    const int fills = static_cast<int>(r.end_point_ms / 500);
    std::uint64_t sum = 0;
    const double ms = kivra::bench::seconds_of([&] {
      for (int k = 0; k < fills; ++k) {
        r.fill(half);
        for (std::size_t i = 0; i < half.size(); i += 64) sum += half[i];
      }
    }) * 1000.0 / fills;
    run.ms_per_fill = std::min(run.ms_per_fill, ms);
    run.sum = sum;
  }
  return run;
}

}  // namespace

int main() {
  std::printf("RATIO mix32_realtime %.1f\n", mix32_realtime());

  // A 40-second stereo tune at 44.1 kHz.
  const auto tune = fx::tone(44100 * 40, 2, 44100, 330.0, 6000);
  const auto ogg = std::make_shared<const std::vector<std::uint8_t>>(fx::ogg_vorbis(tune, 2, 44100));
  const FillRun kept = ogg_fills(ogg, false);
  const FillRun reopened = ogg_fills(ogg, true);
  if (kept.sum != reopened.sum) std::printf("ogg fills differ: %llu against %llu\n",
                                            static_cast<unsigned long long>(kept.sum),
                                            static_cast<unsigned long long>(reopened.sum));
  std::printf("BENCH ogg_fill_half_kept_open %.3f ms\n", kept.ms_per_fill);
  std::printf("BENCH ogg_fill_half_reopened %.3f ms\n", reopened.ms_per_fill);
  std::printf("RATIO ogg_fill_kept_vs_reopen %.2f\n", reopened.ms_per_fill / kept.ms_per_fill);

  // Three minutes of stereo 44.1 kHz IMA ADPCM in 2048-byte blocks.
  const auto minutes = fx::tone(44100 * 180, 2, 44100, 440.0, 8000);
  const auto ima = fx::ima_encode(minutes, 2, 2048);
  const auto pcm = as_bytes(minutes);
  std::vector<std::int16_t> decoded;
  std::vector<std::uint8_t> copy(pcm.size());
  std::size_t sink = 0;
  const double decode_ms = kivra::bench::best_ms(5, [&] {
    decoded.clear();
    decoded.reserve(minutes.size() + 4096);
    decode_ima_adpcm(ima, 2, 2048, decoded);
    sink += decoded.size();
  });
  const double copy_ms = kivra::bench::best_ms(5, [&] {
    std::memcpy(copy.data(), pcm.data(), pcm.size());
    sink += copy[sink % copy.size()];
  });
  std::printf("BENCH ima_adpcm_3min_decode %.2f ms\n", decode_ms);
  std::printf("BENCH pcm_3min_copy %.2f ms\n", copy_ms);
  std::printf("RATIO ima_decode_over_pcm_copy %.2f\n", decode_ms / copy_ms);
  return sink == 0 ? 1 : 0;
}
