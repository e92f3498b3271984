#pragma once
// The GIF variant of LZW, reading codes least significant bit first from a
// chain of data sub-blocks and handing each decoded index to a sink. It stops
// at the end code, at the end of the sub-blocks or data, at a code that is
// not yet defined, or when the sink says it has enough.
#include <cstdint>
#include <functional>

#include "base/byte_cursor.h"

namespace kivra::decoders {

// Reads the sub-blocks that follow the minimum code size byte. `min_code_size`
// must be 1..8. The sink returns false once it wants no more indices. On
// return the cursor stands after the sub-blocks' terminator when it was
// reached; returns false when the data ended inside the sub-blocks.
bool decode_gif_lzw(ByteCursor& cursor, int min_code_size,
                    const std::function<bool(std::uint8_t)>& sink);

// Skips data sub-blocks up to and including the zero-length terminator;
// false when the data ends first.
bool skip_gif_sub_blocks(ByteCursor& cursor);

}  // namespace kivra::decoders
