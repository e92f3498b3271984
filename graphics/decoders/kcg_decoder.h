#pragma once
// The engine's own `.kcg` images (format code 8; layout in kcg_format.h).
// Every count in the header is checked against the file and the picture
// before a byte is written: a file that fails shows "File Check Error.".
// The two parts are independent and may decode at the same time through
// the given two-job runner; with none, they decode one after the other.
// Either way the bytes are the same.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "graphics/decoders/decoded_image.h"

namespace kivra::decoders {

// Runs two independent jobs (in parallel where it can) and returns when
// both are done. The worker pool supplies one that uses workers 0 and 1.
using TwoJobRunner =
    std::function<void(const std::function<void()>& first, const std::function<void()>& second)>;

struct KcgOptions {
  bool webp_supported = true;  // storage type 3 needs the WebP switch
  TwoJobRunner run_two_jobs;   // empty: one part after the other
};

DecodedImage decode_kcg(std::span<const std::uint8_t> bytes, std::string_view name,
                        const KcgOptions& options = {}, std::vector<std::uint8_t> recycled = {});

}  // namespace kivra::decoders
