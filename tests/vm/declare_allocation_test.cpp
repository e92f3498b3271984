// Declaring an array whose storage cannot be had reports the lack of memory
// and leaves the variable exactly as it was: its old shape, count and
// values, never a count without storage behind it. This program replaces
// the global allocation functions so that a test can make chosen
// allocations fail; it is a program of its own so no other test runs on
// them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "vm/core/messages.h"
#include "vm_harness.h"

namespace {

// Allocations of exactly `fail_size` bytes fail once `spare` of them have
// been granted; 0 turns the failures off. Exact sizes keep the failures on
// the storage under test and away from the machine's own bookkeeping.
std::atomic<std::size_t> fail_size{0};
std::atomic<long> spare{0};

void* allocate(std::size_t n) {
  const std::size_t armed = fail_size.load();
  if (armed != 0 && n == armed && spare.fetch_sub(1) <= 0) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

struct FailAllocations {
  FailAllocations(std::size_t size, long granted) {
    spare = granted;
    fail_size = size;
  }
  ~FailAllocations() { fail_size = 0; }
  FailAllocations(const FailAllocations&) = delete;
  FailAllocations& operator=(const FailAllocations&) = delete;
};

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace kivra::vm::testing {
namespace {

constexpr std::uint16_t ARR = 1000, AFTER = 1001;
constexpr Command kDimInt = Command::dim_int, kDimReal = Command::dim_real, kDimText = Command::dim_text;

TEST(DeclareAllocation, FailedStorageKeepsTheOldShapeAndValues) {
  const std::string long_text(1000, 'n');  // each element's copy is an allocation of its own
  struct Case {
    const char* what;
    Command command;
    std::int64_t size;
    std::uint8_t value_type;
    Tokens value;
    std::size_t fail_bytes;  // the allocation made to fail
    long granted;            // allocations of that size still granted first
  };
  const Case cases[] = {
      // The element vector itself cannot be had.
      {"integers", kDimInt, 4000000, 1, num(5), 4000000 * sizeof(std::int64_t), 0},
      {"reals", kDimReal, 3000000, 2, real(0.5), 3000000 * sizeof(double), 0},
      {"texts", kDimText, 2000000, 3, text("x"), 2000000 * sizeof(std::string), 0},
      // The texts run out part of the way through their copies.
      {"texts mid-way", kDimText, 1000, 3, text(long_text), long_text.size() + 1, 400},
  };
  for (const Case& c : cases) {
    Harness h;
    h.declare(ARR, type_text, {3});
    h.declare_int(AFTER, 0);
    Script s;
    s.let_text(element(ARR, {1}), text("kept"));
    static_assert(args::dim_int::var == args::dim_real::var && args::dim_int::var == args::dim_text::var &&
                  args::dim_int::value == args::dim_real::value && args::dim_int::value == args::dim_text::value);
    s.cmd(c.command,
          {arg(args::dim_int::var, element(ARR, {c.size})), arg(args::dim_int::value, c.value, c.value_type)});
    s.let(var(AFTER), num(1));
    s.stop();
    {
      FailAllocations fail(c.fail_bytes, c.granted);
      ASSERT_TRUE(h.start(s)) << c.what;
      h.frames(1);
    }
    EXPECT_EQ(h.numbers(), std::vector<int>{msg::no_memory}) << c.what;
    EXPECT_EQ(h.i(AFTER), 0) << c.what;  // the failing command ends the turn
    const Variable& v = h.vm.variables()[ARR];
    EXPECT_EQ(v.type, type_text) << c.what;
    EXPECT_EQ(v.dimension_count, 1) << c.what;
    EXPECT_EQ(v.dimensions[0], 3u) << c.what;
    EXPECT_EQ(v.element_count, 3u) << c.what;
    ASSERT_EQ(v.texts.size(), 3u) << c.what;
    EXPECT_EQ(v.texts[1], "kept") << c.what;
    EXPECT_TRUE(v.integers.empty() && v.reals.empty()) << c.what;
  }
}

}  // namespace
}  // namespace kivra::vm::testing
