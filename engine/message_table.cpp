/*
 * Answers a message number with a text in three stages: the built-in map, then the game's map,
 * then one fixed fallback. The built-in texts are compiled in as UTF-8 and converted once, when a
 * table is constructed; the game's texts are stored as they come, without conversion. Because the
 * lookup tries the built-in map first, a game entry with a built-in number is stored but not
 * returned by text().
 */
#include "engine/message_table.h"

#include <utility>

#include "base/cp932.h"

namespace kivra::engine {
namespace {

constexpr const char* kLicenceNotices =
    "This program uses the following libraries.\n\n"
    "zlib - Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler. "
    "Used under the zlib licence.\n\n"
    "libpng - Copyright (c) 1995-2022 The PNG Reference Library Authors. "
    "Used under the PNG Reference Library License version 2.\n\n"
    "libjpeg-turbo - This software is based in part on the work of the "
    "Independent JPEG Group. Used under the IJG and modified BSD licences.\n\n"
    "libwebp - Copyright (c) 2010, Google Inc. Used under the BSD licence.\n\n"
    "Snappy - Copyright 2011, Google Inc. Used under the BSD licence.\n\n"
    "Ogg Vorbis - Copyright (c) 2002-2020 Xiph.org Foundation. "
    "Used under the BSD licence.\n\n"
    "SDL2 - Copyright (C) 1997-2023 Sam Lantinga. Used under the zlib licence.";

constexpr std::pair<int, const char*> kBuiltIn[] = {
    {100000, kLicenceNotices},
    {100010, "メモリ不足です。"},
    {104010, "[%s]ファイルを\n読み込めませんでした。"},
    {104030, "メモリ不足のため[%s]ファイルを\n読み込めませんでした。"},
    {104060, "[%s]ファイルが\n存在しません。"},
    {104100, "パックファイル中に破損ファイルが見つかりました。\n\nPacFile = %s\nFile = %s"},
    {104110, "フォルダの数が多すぎます。"},
    {104111, "フォルダの階層が深すぎます。"},
    {104120, "パックファイル仕様が現在の仕様と一致しません。\n\n[%s]"},
    {104130, "パックファイルを同時に扱えるのは %d 個までです。"},
    {104140, "パックファイル内に含まれるファイルが、合計 %d 個を超えました。"},
    {104150, "パックファイル内のファイル\n[%s]が\n重複しています。"},
    {106010, "メモリ不足により\n[%s]ファイルを展開出来ませんでした。"},
    {900040, "[内部エラー]\n\nバッファ不足により\n[%s]ファイルを展開出来ませんでした。"},
    {901040, "[内部エラー]\n\nパックファイル[%s]が\nオープンできませんでした。"},
    // The compiled files' own faults: kve.kbn may be the damaged file, so
    // these texts never come from it.
    {901050, "[%s]ファイルが\n壊れています。\n\n%s"},
    {901060, "[%s]ファイルの\n命令位置 %d が\n範囲外です。"},
};

constexpr const char* kUnknownNumber =
    "[内部エラー]\n\nエラー文字列の指定ミスです。\nシステム開発者までお問い合わせください。";

}  // namespace

// Scans the array directly, so it needs no MessageTable. It returns null for a number the array
// does not hold; otherwise the pointer refers to a literal and stays valid.
const char* built_in_message_utf8(int number) {
  for (const auto& [n, text] : kBuiltIn)
    if (n == number) return text;
  return nullptr;
}

MessageTable::MessageTable() : unknown_(cp932::from_utf8_lossy(kUnknownNumber)) {
  for (const auto& [n, text] : kBuiltIn) built_in_.emplace(n, cp932::from_utf8_lossy(text));
}

// Replaces the earlier game texts rather than adding to them, so references that text() gave to
// those are dangling afterwards.
void MessageTable::load(const std::vector<std::pair<int, std::string>>& entries) {
  game_.clear();
  std::size_t taken = 0;
  for (const auto& [number, text] : entries) {
    // Counts entries read, not entries stored: 256 entries with one number repeated leave 255
    // texts, and a 257th is still ignored.
    if (taken++ == kMaxGameMessages) break;
    game_.emplace(number, text);
  }
}

const std::string& MessageTable::text(int number) const {
  if (auto it = built_in_.find(number); it != built_in_.end()) return it->second;
  if (auto it = game_.find(number); it != game_.end()) return it->second;
  return unknown_;
}

}  // namespace kivra::engine
