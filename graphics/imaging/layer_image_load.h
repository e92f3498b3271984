#pragma once
// The whole load of an image for a layer, and the decoder the preload thread
// uses: find the file (a missing or empty name is the placeholder), serve a
// cached copy, else hand the bytes to the decoder thread. A failed decode
// comes back as the 1 x 1 transparent placeholder together with its status,
// so the layer always gets a picture; failures are never cached. Given the
// E-mote library and the image's identity, the image's old player goes
// with its old picture, and motion data gets a player when support is on.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "graphics/decoders/decoded_image.h"
#include "graphics/emote/emote_library.h"
#include "graphics/imaging/image_decoder_thread.h"
#include "resources/image_loading.h"

namespace kivra::imaging {

struct LayerImageLoad {
  // find_image's result: 0 found or placeholder, 1 read failure, -1 refused
  // name, kNotAnImage (the caller reports 100030). `picture` is valid for
  // every result.
  int found = 0;
  ImageSource::What source = ImageSource::What::placeholder;
  std::uint8_t kind = 0;           // kind code of the file, 0 for the placeholder
  decoders::DecodedImage picture;  // always a picture to install
  decoders::DecodeStatus status;   // why it is the placeholder after a failed decode
  emote::EmoteLoad emote;          // motion data: the player and the boxes to show
};

struct EmoteTarget {
  emote::EmoteLibrary* library = nullptr;  // null: motion data gets its stand-in only
  emote::EmoteOwner owner;                 // the image being replaced
};

LayerImageLoad load_layer_image(Loader& loader, const ImageCache& cache,
                                ImageDecoderThread& decoder, std::string_view name,
                                std::vector<std::uint8_t> recycled = {}, EmoteTarget emote = {});

// A decoded picture in the cache's form (flags bit 0: has_alpha).
CachedImage to_cached(decoders::DecodedImage image, std::uint8_t kind);

// The preload thread's decoder: E-mote data is never preloaded (a player
// must be made on the thread that draws it), failures give nothing.
ImageDecoder preload_decoder(ImageDecoderThread& decoder);

}  // namespace kivra::imaging
