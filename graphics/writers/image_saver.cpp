/*
 * Saves a picture by encoding it fully in memory before the disk is touched, then turns a failure
 * of either step into the status that the chosen format calls for.
 */
#include "graphics/writers/image_saver.h"

#include "graphics/writers/image_encoders.h"
#include "platform/host_files.h"

namespace kivra::writers {
namespace {

Encoded encode(SaveFormat format, const ImageView& image, int quality) {
  switch (format) {
    case SaveFormat::bmp: return encode_bmp(image);
    case SaveFormat::png: return encode_png(image, quality);
    case SaveFormat::jpeg: return encode_jpeg(image, quality);
    case SaveFormat::webp: return encode_webp(image, quality);
  }
  // Reached only for a value outside the enumeration; the empty result counts as a failed encode.
  return {};
}

// The encoder's own reason survives only for BMP and JPEG. PNG and WebP replace it, so even an
// unusable picture gives the fixed report or box.
SaveStatus encode_failed(SaveFormat format, const Encoded& encoded) {
  switch (format) {
    case SaveFormat::png: return SaveStatus::report(kMsgPngWriterFailed);
    case SaveFormat::webp: return SaveStatus::box(kBoxEncodeError);
    case SaveFormat::bmp:
    case SaveFormat::jpeg: break;
  }
  return SaveStatus::quiet(encoded.why);
}

SaveStatus create_failed(SaveFormat format, std::string_view cp932_name) {
  switch (format) {
    case SaveFormat::png: return SaveStatus::box(kBoxPngCreateError, cp932_name);
    case SaveFormat::webp: return SaveStatus::box(kBoxWebpCreateError, cp932_name);
    case SaveFormat::bmp:
    case SaveFormat::jpeg: break;
  }
  // This text has no "%s", so the name is not passed.
  return SaveStatus::box(kBoxFileCreateError);
}

}  // namespace

SaveStatus save_image(SaveFormat format, const ImageView& image, int quality,
                      const std::string& host_path, std::string_view cp932_name) {
  Encoded encoded = encode(format, image, quality);
  if (!encoded.ok()) return encode_failed(format, encoded);
  if (!platform::write_file_atomic(host_path, encoded.bytes)) return create_failed(format, cp932_name);
  return {};
}

}  // namespace kivra::writers
