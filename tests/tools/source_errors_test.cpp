// Faults in a source are reported with the source file and line.
#include <gtest/gtest.h>

#include "tools/kvasm/assembler.h"

namespace kivra::kvasm {
namespace {

// One program that must fail to assemble. In the rows with two sources the fault lies in the
// second, so the prefix also proves that lines are counted from 1 again in each file.
struct Case {
  std::vector<SourceFile> sources;
  const char* where;  // "file:line: "
  const char* what;   // part of the message
};

TEST(SourceErrors, NameFileAndLine) {
  const Case cases[] = {
      {{{"a.kvs", "wait\nbogus x=1\n"}}, "a.kvs:2: ", "unknown command 'bogus'"},
      {{{"a.kvs", "wait nope=1\n"}}, "a.kvs:1: ", "has no argument 'nope'"},
      {{{"a.kvs", "wait frames=1 ms\n"}}, "a.kvs:1: ", "assignment operator expected"},
      {{{"a.kvs", "\nif 1\nwait\n"}}, "a.kvs:2: ", "never closed"},
      {{{"a.kvs", "else\n"}}, "a.kvs:1: ", "'else' without 'if'"},
      {{{"a.kvs", "if 1\nelse\nelif 2\nend\n"}}, "a.kvs:3: ", "after 'else'"},
      {{{"a.kvs", "loop 1\nend\nend\n"}}, "a.kvs:3: ", "'end' without an open block"},
      {{{"a.kvs", "if 1\nbreak\nend\n"}}, "a.kvs:2: ", "outside 'while' and 'loop'"},
      {{{"a.kvs", "x = 1\n"}}, "a.kvs:1: ", "unknown variable 'x'"},
      {{{"a.kvs", ".var x int\nx + 1\n"}}, "a.kvs:2: ", "assignment operator expected"},
      {{{"a.kvs", ".label A\n.label A\n"}}, "a.kvs:2: ", "defined twice"},
      {{{"a.kvs", ".var a int\n.var a int\n"}}, "a.kvs:2: ", "declared twice"},
      // A fixed number that the numbering in order already gave away, in another file.
      {{{"a.kvs", ".var a int\n"}, {"b.kvs", ".var b int num=1000\n"}}, "b.kvs:1: ", "already taken by 'a'"},
      // File-scope variables may reuse a number only across files.
      {{{"a.kvs", ".var a int num=3000 scope=file file=0\n.var b int num=3000 scope=file file=0\n"}},
       "a.kvs:2: ", "already taken by 'a'"},
      {{{"a.kvs", ".var a int num=3000 scope=file file=0\n.var g int num=3000\n"}}, "a.kvs:2: ", "already taken by 'a'"},
      {{{"a.kvs", ".var clock int\n"}}, "a.kvs:1: ", "system variable"},
      {{{"a.kvs", ".bogus\n"}}, "a.kvs:1: ", "unknown directive .bogus"},
      {{{"a.kvs", "#300\n"}}, "a.kvs:1: ", "command number"},
      {{{"a.kvs", "call\n"}}, "a.kvs:1: ", "label name expected"},
      {{{"a.kvs", "wait frames=\"😀\"\n"}}, "a.kvs:1: ", "no Shift-JIS form"},
      {{{"a.kvs", "wait frames=(1\n"}}, "a.kvs:1: ", "expected ')'"},
      {{{"a.kvs", ".var x int = \"a\"\n"}}, "a.kvs:1: ", "number literal"},
      {{{"a.kvs", "wait frames=tok{4}\n"}}, "a.kvs:1: ", "odd number of hex digits"},
      {{{"a.kvs", "wait arg{1,2}\n"}}, "a.kvs:1: ", "arg{} takes"},
      {{{"a.kvs", ".file 0 \"x\"\nwait\n.file 0 \"y\"\n"}}, "a.kvs:3: ", "used twice"},
      {{{"a.kvs", "wait\n"}, {"b.kvs", "\n.file 5 \"b\"\nwait\n"}}, "b.kvs:2: ", "without gaps"},
      {{{"a.kvs", "wait\n"}, {"b.kvs", "wait\nwait frames=1 +\n"}}, "b.kvs:2: ", "expression expected"},
      {{{"a.kvs", ".var x int scope=file\n"}}, "a.kvs:1: ", "needs a .file"},
  };
  for (const Case& c : cases) {
    try {
      assemble(c.sources);
      ADD_FAILURE() << "no error for " << c.sources.back().text;
    } catch (const AssembleError& e) {
      std::string msg = e.what();
      EXPECT_EQ(msg.rfind(c.where, 0), 0u) << msg;
      EXPECT_NE(msg.find(c.what), std::string::npos) << msg;
    }
  }
}

// The assignment in a.kvs comes before the declaration in b.kvs in source order and must still
// assemble.
TEST(SourceErrors, VariablesMayBeUsedBeforeTheirDeclaration) {
  // Declarations are gathered first, so a file may use a global another
  // file declares.
  EXPECT_NO_THROW(assemble({{"a.kvs", ".label SYSTEM_START\nlater = 1\n"}, {"b.kvs", ".var later int\n"}}));
}

}  // namespace
}  // namespace kivra::kvasm
