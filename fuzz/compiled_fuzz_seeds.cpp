// Writes seed inputs for the compiled-file fuzz targets: a small consistent
// game written by our writers, one file per target folder.
//   compiled_fuzz_seeds <corpus folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/byte_writer.h"
#include "tools/kbn/body_builder.h"
#include "tools/kbn/expression_encoder.h"
#include "tools/kbn/kbn_writers.h"
#include "tools/kbn/label_builder.h"

namespace {

using namespace kivra;
using Bytes = std::vector<std::uint8_t>;

// Creates the target's folder if needed and writes one file into it; the temporary stream closes
// at the end of the statement.
void put(const std::filesystem::path& root, const std::string& target, const std::string& name, const Bytes& b) {
  auto dir = root / target;
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                    static_cast<std::streamsize>(b.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: compiled_fuzz_seeds <corpus folder>\n");
    return 2;
  }
  std::filesystem::path root = argv[1];
  const auto key = compiled::ScriptKey::from_default_text();

  compiled::MessageFile kve;
  kve.entries = {{104060, "[%s] missing"}, {108180, "%s"}};
  compiled::CommandCatalog kvc;
  kvc.commands.resize(44);
  kvc.commands[42] = {"jump", {{"label", 1, 0}}};
  kvc.commands[43] = {"call", {{"label", 1, 0}, {"i1", 0, 3}}};
  compiled::ScriptInfo kvt;
  kvt.highest_variable = 1002;
  compiled::ScriptFileList list;
  list.records = {{0, "main.kvs", {}, 1}, {1, "scene.kvs", {}, 2}};
  compiled::VariableDecls kvv;
  kvv.decls = {{1, 0, 0, 1000, 1, {}, 7, 0, {}},
               {3, 0, 0, 1001, 2, {2, 2}, 0, 0.5, {}},
               {2, 0, 1, 1002, 3, {3}, 0, 0, kbn::text_expression("init")}};
  auto kvl = kbn::make_label_table({{"SYSTEM_START", 0, 0, 0, 0, 0}, {"SCENE", 0, 1, 1, 1, 0}});
  kbn::BodyBuilder b0;
  b0.add(catalog::Command::nop, {}, 1);
  b0.add(catalog::Command::jump,
         {kbn::BodyArgument::expr(catalog::args::jump::label, 3, kbn::text_expression("SCENE"))}, 2);
  kbn::BodyBuilder b1;
  kbn::ExpressionEncoder sum;
  sum.text("SC");
  sum.text("ENE");
  sum.op('+');
  b1.add(catalog::Command::call,
         {kbn::BodyArgument::expr(catalog::args::call::label, 3, sum.take()),
          kbn::BodyArgument::expr(catalog::args::call::i1, 1, kbn::ExpressionEncoder().integer(3).take())},
         1);
  b1.add(catalog::Command::block_head,
         {kbn::BodyArgument::expr(catalog::args::block_head::cond, 1,
                                  kbn::ExpressionEncoder().variable(1000).integer(1).op('=').take()),
          kbn::BodyArgument::jump_target(catalog::args::block_head::next, 0),
          kbn::BodyArgument::jump_target(catalog::args::block_head::end, 3)},
         2);
  b1.add(catalog::Command::block_end, {}, 3);

  const Bytes files[] = {kbn::write_message_file(kve), kbn::write_command_catalog(kvc), kbn::write_script_info(kvt),
                         kbn::write_script_file_list(list), kbn::write_variable_decls(kvv), kbn::write_label_table(kvl),
                         kbn::write_script_body(b0.build(), key), kbn::write_script_body(b1.build(), key)};
  put(root, "compiled_messages_fuzz", "kve.kbn", files[0]);
  put(root, "compiled_commands_fuzz", "kvc.kbn", files[1]);
  put(root, "compiled_file_list_fuzz", "kvt.kbn", files[2]);
  put(root, "compiled_file_list_fuzz", "kvt_list.kbn", files[3]);
  put(root, "compiled_variables_fuzz", "kvv.kbn", files[4]);
  put(root, "compiled_labels_fuzz", "kvl.kbn", files[5]);
  put(root, "compiled_body_fuzz", "kvt00000.kbn", files[6]);
  put(root, "compiled_body_fuzz", "kvt00001.kbn", files[7]);
  ByteWriter all;
  for (const auto& f : files) {
    all.u32(static_cast<std::uint32_t>(f.size()));
    all.raw(f);
  }
  put(root, "compiled_system_fuzz", "game.bin", all.bytes());
  return 0;
}
