// The whole script-system start on a set of files cut from the input: each
// file is a u32 length followed by its bytes, in the order kve, kvc, kvt,
// kvt_list, kvv, kvl, then bodies 0, 1, ... Every body named is loaded.
#include "base/byte_cursor.h"
#include "fuzz/compiled_fuzz_common.h"
#include "vm/compiled/script_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kivra;
  fuzz::NullReporter r;
  compiled::MemoryFileSource files(r);
  const char* tables[] = {"kvbin\\kve.kbn", "kvbin\\kvc.kbn", "kvbin\\kvt.kbn",
                          "kvbin\\kvt_list.kbn", "kvbin\\kvv.kbn", "kvbin\\kvl.kbn"};
  ByteCursor c(data, size);
  for (int i = 0; !c.at_end() && i < 16; ++i) {
    std::uint32_t len = c.u32();
    auto bytes = c.take(std::min<std::size_t>(len, c.remaining()));
    std::string name = i < 6 ? tables[i] : compiled::script_body_file_name(static_cast<std::uint16_t>(i - 6));
    files.put(name, compiled::FileBytes(bytes.begin(), bytes.end()));
  }
  compiled::ScriptSystemData sys(files.source(), compiled::ScriptKey::from_default_text());
  if (!sys.start(r)) return 0;
  for (std::uint16_t f = 0; f < 10; ++f) (void)sys.load_script_file(f, r);
  return 0;
}
