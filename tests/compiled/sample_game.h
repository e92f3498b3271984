#pragma once
// A small consistent set of compiled tables for the tests: two script
// files, a few labels (one per file plus "SYSTEM_START"), declarations of
// every value type, and bodies built with BodyBuilder.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/kbn/body_builder.h"
#include "tools/kbn/expression_encoder.h"
#include "tools/kbn/kbn_writers.h"
#include "tools/kbn/label_builder.h"
#include "vm/compiled/file_source.h"
#include "vm/compiled/script_system.h"

namespace kivra::compiled::testing {

struct SampleGame {
  MessageFile kve;
  CommandCatalog kvc;
  ScriptInfo kvt;
  ScriptFileList files;
  VariableDecls kvv;
  std::vector<LabelRecord> labels;  // hashes and order filled by install()
  // Keyed by script file number, which also gives the name each body is stored under.
  std::map<std::uint16_t, ScriptBody> bodies;

  SampleGame() {
    kve.entries = {{104060, "[%s] missing"}, {108180, "label %s not found"}};
    using catalog::Command;
    auto at = [this](Command c) -> CommandRecord& { return kvc.commands[static_cast<std::size_t>(c)]; };
    kvc.commands.resize(catalog::command_count);
    at(Command::jump) = {"jump", {{"label", kKindText, 0}}};
    at(Command::call) = {"call", {{"label", kKindText, 0}, {"i1", kKindInteger, 0}}};
    at(Command::quit) = {"quit", {{"restart", kKindInteger, 3}}};
    for (std::size_t i = 0; i < kErrnoTextCount; ++i) kvc.errno_texts[i] = "errno " + std::to_string(i);
    for (std::size_t k = 0; k < kKeyMapSize; ++k) kvc.key_map[k] = static_cast<std::uint8_t>(255 - k);
    kvt.highest_variable = 1010;
    kvt.count = 7;
    files.records = {{0, "main.kvs", {}, 11}, {1, "sub\\scene.kvs", {}, 22}};
    VariableDecl i{kScopeGlobal, 4, 0, 1000, kTypeInteger, {}, -5, 0, {}};
    VariableDecl r{kScopeGlobalKept, 0, 0, 1001, kTypeReal, {2, 3}, 0, 1.5, {}};
    VariableDecl t{kScopeFile, 0, 1, 1002, kTypeText, {4}, 0, 0, kbn::text_expression("hi")};
    kvv.decls = {i, r, t};
    labels = {{"SYSTEM_START", 0, 1, 0, 0, 0}, {"SCENE", 0, 0, 1, 2, 1}, {"LOOP", 0, 2, 0, 0, 0}};
    kbn::BodyBuilder main;
    main.add(catalog::Command::nop, {}, 1);
    main.add(catalog::Command::jump,
             {kbn::BodyArgument::expr(catalog::args::jump::label, 3, kbn::text_expression("SCENE"))}, 2);
    main.add(catalog::Command::quit, {}, 3);
    bodies[0] = main.build();
    kbn::BodyBuilder scene;
    scene.add(catalog::Command::call,
              {kbn::BodyArgument::expr(catalog::args::call::label, 3, kbn::text_expression("LOOP"))}, 1, 0);
    scene.add(catalog::Command::nop, {}, 2);
    bodies[1] = scene.build();
  }

  // The hashes and the bucket order exist only in the table built here; the member `labels` stays
  // as it was. The key must be the one the reading side uses.
  void install(MemoryFileSource& source, const ScriptKey& key) const {
    source.put("kvbin\\kve.kbn", kbn::write_message_file(kve));
    source.put("kvbin\\kvc.kbn", kbn::write_command_catalog(kvc));
    source.put("kvbin\\kvt.kbn", kbn::write_script_info(kvt));
    source.put("kvbin\\kvt_list.kbn", kbn::write_script_file_list(files));
    source.put("kvbin\\kvv.kbn", kbn::write_variable_decls(kvv));
    source.put("kvbin\\kvl.kbn", kbn::write_label_table(kbn::make_label_table(labels)));
    for (const auto& [n, body] : bodies) source.put(script_body_file_name(n), kbn::write_script_body(body, key));
  }
};

}  // namespace kivra::compiled::testing
