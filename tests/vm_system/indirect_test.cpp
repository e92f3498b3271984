#include <gtest/gtest.h>

#include <string>

#include "system_harness.h"
#include "vm/core/messages.h"

namespace kivra::vm::testing {
namespace {

// The variables every case declares, numbered from 1000 in this order
// (1004 stays undeclared), and the results.
constexpr std::uint32_t A = 1000, R = 1001, T = 1002, M = 1003, NONE = 1004;
constexpr const char* declarations = R"(
.var a int[4] num=1000
.var rl real[2] num=1001
.var tx text[2] num=1002
.var m int[2,3] num=1003
.var o0 int num=1010
.var o1 int
.var o2 int
.var o3 int
.var o4 int
.var o5 int
.var o6 int
.var o7 int
.var o8 int
.var o9 int
.var o10 int
.var o11 int
.var o12 int
.var o13 int
.var or16 real num=1026
.var or17 real
.var ot18 text
.var ot19 text
)";

// The reference to element e of variable n, as the number a script holds.
std::string ref(std::uint32_t n, std::uint32_t e) { return std::to_string(make_reference(n, e)); }

struct IndirectHarness : SystemHarness {
  void run(const std::string& body) {
    assemble(declarations + body + "\nquit\n");
    ASSERT_TRUE(start());
    auto& v = vm.variables();
    v[A].integers = {10, 11, -12, 13};
    v[R].reals = {-2.75, 0.5};
    v[T].texts = {"t0", "t1"};
    v[M].integers = {0, 1, 2, 3, 4, 5};
    frames(1);
  }
};

TEST(IndirectVariables, ReadTheReferencedElementByType) {
  IndirectHarness h;
  h.run("o0 = ref_int[" + ref(A, 2) + "]\n" +
        "o1 = ref_int[" + ref(R, 0) + "]\n" +          // truncated toward zero
        "o2 = ref_int[" + ref(T, 0) + "]\n" +          // a text: 0
        "o3 = ref_int[" + ref(40, 0) + "]\n" +         // below 1000: 0
        "o4 = ref_int[" + ref(A, 9) + "]\n" +          // outside the variable: 0
        "o5 = ref_int[" + ref(M, 0) + ", 1, 2]\n" +    // further indexes address m
        "o6 = ref_int[" + ref(M, 3) + ", 1]\n" +       // from the referenced row on
        "o7 = ref_int[" + ref(M, 0) + ", 2, 0]\n" +    // an index past its dimension: 0
        "o8 = ref_type[" + ref(A, 0) + "]\n" +
        "o9 = ref_type[" + ref(R, 0) + "]\n" +
        "o10 = ref_type[" + ref(T, 0) + "]\n" +
        "o11 = ref_type[" + ref(NONE, 0) + "]\n" +
        "o12 = ref_type[" + ref(49, 0) + "]\n" +
        "o13 = ref_int\n" +                            // no index: reference 0, below 1000
        "or16 = ref_real[" + ref(A, 3) + "]\n" +
        "or17 = ref_real[" + ref(R, 1) + "]\n" +
        "ot18 = ref_text[" + ref(T, 1) + "]\n" +
        "ot19 = ref_text[" + ref(A, 1) + "]\n");
  const std::int64_t expected[] = {-12, -2, 0, 0, 0, 5, 4, 0, 1, 2, 3, 0, 0, 0};
  for (int k = 0; k < 14; ++k) EXPECT_EQ(h.i("o" + std::to_string(k)), expected[k]) << k;
  EXPECT_DOUBLE_EQ(h.r("or16"), 13.0);
  EXPECT_DOUBLE_EQ(h.r("or17"), 0.5);
  EXPECT_EQ(h.t("ot18"), "t1");
  EXPECT_EQ(h.t("ot19"), "");
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(IndirectVariables, WritesReachTheReferencedElement) {
  IndirectHarness h;
  h.run("ref_int[" + ref(A, 1) + "] += 5\n" +         // the operator applies: 11 + 5
        "ref_int[" + ref(M, 0) + ", 1, 1] = -1\n" +
        "ref_int[" + ref(A, 9) + "] = 5\n" +          // outside: nothing
        "ref_real[" + ref(R, 1) + "] += 2.0\n" +      // ref_real sets whatever the operator
        "ref_text[" + ref(T, 0) + "] = \"new\"\n" +
        "ref_int[" + ref(40, 0) + "] = 5\n");         // below 1000: nothing
  EXPECT_EQ(h.vm.variables()[A].integers, (std::vector<std::int64_t>{10, 16, -12, 13}));
  EXPECT_EQ(h.vm.variables()[M].integers, (std::vector<std::int64_t>{0, 1, 2, 3, -1, 5}));
  EXPECT_DOUBLE_EQ(h.r("rl", 1), 2.0);
  EXPECT_EQ(h.t("tx", 0), "new");
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(IndirectVariables, WriteOfAnotherTypeIsReported) {
  struct Case {
    const char* write;
    std::uint32_t target;
  };
  for (const auto& c : {Case{"ref_int[%] = 1", R}, Case{"ref_real[%] = 1", A}, Case{"ref_text[%] = \"x\"", A},
                        Case{"ref_int[%] = 1", T}}) {
    IndirectHarness h;
    std::string write = c.write;
    write.replace(write.find('%'), 1, ref(c.target, 0));
    h.run(write + "\no0 = 1\n");
    EXPECT_EQ(h.numbers(), std::vector<int>{msg::indirect_wrong_type}) << write;
    EXPECT_EQ(h.i("o0"), 0);
    EXPECT_EQ(h.vm.variables()[A].integers[0], 10);
  }
}

}  // namespace
}  // namespace kivra::vm::testing
