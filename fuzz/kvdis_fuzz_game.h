#pragma once
// The small game whose files kvdis_fuzz replaces one at a time, and the
// names its first input byte picks from (shared with reach_fuzz_seeds).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kvasm/assembler.h"
#include "tools/kvasm/disassembler.h"

namespace kivra::fuzz {

// Every instruction form the printer knows a structured way to write, a
// call with arguments of each kind and raw escapes.
inline constexpr const char* kGame = R"(.var n int
.var r real = 2.5
.var t text = "a"
.var a int[3]
.label SYSTEM_START
if n == 1
  t += "x" + str(n)
elif n < 0
  n = -n
else
  call SUB n, 1.5, t
end
while n < 3
  loop 2
    break
  end
  a[1] = a[2] * 3
  @a = r
  continue
end
wait frames=tok{42 01 00 05} ms=1
#16 arg{0,1,0,3,0}
.bytes 01 02
.label SUB
return 1
)";

struct KvdisBase {
  kvdis::KvbinFiles files;
  std::vector<std::string> names;
};

inline const KvdisBase& kvdis_base() {
  static const KvdisBase b = [] {
    KvdisBase out;
    for (auto& [name, bytes] : kvasm::game_files(kvasm::assemble({{"base.kvs", kGame}})))
      out.files[name.substr(6)] = bytes;
    for (const auto& [name, bytes] : out.files) out.names.push_back(name);
    out.names.push_back("kvcfg.kbn");
    return out;
  }();
  return b;
}

}  // namespace kivra::fuzz
