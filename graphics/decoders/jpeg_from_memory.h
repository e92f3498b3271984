#pragma once
// The libjpeg plumbing every decoder of in-memory JPEG streams needs: the
// quiet error manager, the scan-count guard, the memory source (past the end
// a fake end-of-image marker, skips clamped to what is there) and the rows
// read into BGRA, four-component pictures converted from their inks.
#include <cstdio>  // jpeglib.h needs FILE
#include <cstddef>
#include <cstdint>

#include <jpeglib.h>

namespace kivra::decoders {

// Fills `err` with the library's defaults, routes fatal errors to
// `error_exit` (which must not return) and drops warnings and traces.
jpeg_error_mgr* quiet_jpeg_errors(jpeg_error_mgr& err, void (*error_exit)(j_common_ptr));

// Ends the decode once more than kJpegScanLimit scans were read. Call after
// jpeg_create_decompress.
void limit_jpeg_scans(jpeg_decompress_struct& cinfo, jpeg_progress_mgr& progress);

// Makes `source` the stream of `cinfo`; the bytes are set on it afterwards
// (next_input_byte, bytes_in_buffer) and must outlive the decode.
void use_jpeg_memory_source(jpeg_decompress_struct& cinfo, jpeg_source_mgr& source);

// Reads the remaining rows of a started decode whose output is BGRA or
// CMYK (inks converted, Adobe's inverted inks too) into base + y * stride;
// `rows_done` follows each read. False when the library delivers no row.
// Holds nothing with a destructor, so the library's longjmp may leave it.
bool read_rows_as_bgra(jpeg_decompress_struct& cinfo, std::uint8_t* base, std::size_t stride,
                       JDIMENSION& rows_done);

}  // namespace kivra::decoders
