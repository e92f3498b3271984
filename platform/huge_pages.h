#pragma once
// Huge pages for large, long-lived blocks that are streamed through (layer
// pixel buffers). With 4 KiB pages the processor's stream prefetchers stop
// at every page edge and each page costs a translation-cache entry; a block
// backed by 2 MiB pages streams from memory without those stalls. Where the
// system has no such pages (or does not take the advice) nothing changes.
#include <cstddef>

namespace kivra::platform {

// The huge page size this advice works in; blocks meant for huge pages
// start on this alignment and span whole multiples of it.
inline constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;

// Asks the system to back the whole huge pages inside [data, data + bytes)
// with huge pages. Only advice: the memory and its contents are unchanged,
// and a refusal is silent.
void advise_huge_pages(void* data, std::size_t bytes);

}  // namespace kivra::platform
