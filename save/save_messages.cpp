#include "save/save_messages.h"

#include "base/cp932.h"

namespace kivra::save {
namespace {
std::string cp932_of(std::string_view utf8) { return cp932::from_utf8_lossy(utf8); }
}  // namespace

std::string bad_data_number_box(std::int64_t number) {
  return cp932_of("( DNO = " + std::to_string(number) + " ) 不正なDNO番号を検出しました。");
}
std::string load_error_box() { return "Load Error."; }
std::string uncompress_error_box() { return "Uncompress Error."; }
std::string snappy_uncompress_error_box() { return "Snp Uncompress Error."; }
std::string load_memory_box() { return cp932_of("[Load]メモリ不足エラーです。"); }
std::string load_memory_box(std::int64_t data_number, std::uint64_t stored, std::uint64_t raw) {
  return cp932_of("[Load]メモリ不足エラーです。VAL_ID=" + std::to_string(data_number) + " :" +
                  std::to_string(stored) + ", " + std::to_string(raw));
}
std::string save_memory_box() { return cp932_of("メモリ不足です."); }
std::string compress_error_box() { return cp932_of("圧縮エラー."); }
std::string suspicious_file_box(std::string_view cp932_file_name) {
  return cp932_of("※不正セーブファイルの可能性※\r\n\r\n[") + std::string(cp932_file_name) +
         cp932_of("]\r\n\r\nこのままこのセーブファイルを読み込むと、予期せぬ動作をおこなう恐れがあります。\r\n"
                  "読み込みを強制的に中断します。");
}
std::string image_too_wide_box(std::int64_t width, std::int64_t height) {
  return cp932_of("ＣＧサイズが大きすぎます。X=" + std::to_string(width) + ", Y=" + std::to_string(height));
}

}  // namespace kivra::save
