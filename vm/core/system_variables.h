#pragma once
// The seam to the system variables (numbers 0-999): their values come from
// the engine, not from storage. The variable table still holds their
// records (type and shape, from the declarations), so indexes are checked
// as for any variable before the hook is asked. StoredSystemVariables is
// the stand-in until the engine's own set is bound: it reads and writes the
// records' storage like script variables, except the call parameters,
// return values and task parameters (53-69), read from the current task.
#include <cstdint>
#include <string>
#include <string_view>


namespace kivra::vm {

class Vm;

// Numbers 50, 51, 52 and 70 are indirect: their first index is a variable
// reference and any further indexes address the referenced variable from
// that element on. The expression machine resolves them itself (the
// referenced element becomes the last access), so the hook never sees
// their reads; assignments through them reach the referenced variable.
constexpr bool is_indirect_system_variable(std::uint32_t number) {
  return number == 50 || number == 51 || number == 52 || number == 70;
}

class SystemVariables {
public:
  virtual ~SystemVariables() = default;
  virtual std::int64_t read_integer(Vm& vm, std::uint32_t number, std::uint32_t element) = 0;
  virtual double read_real(Vm& vm, std::uint32_t number, std::uint32_t element) = 0;
  // Writes the text into out (which the caller cut to the text limit).
  virtual void read_text(Vm& vm, std::uint32_t number, std::uint32_t element, std::string& out) = 0;
  // Writes with an assignment operator (0 set, 1 add / append for texts,
  // ... as command 53); returns 0, or -1 after a report.
  virtual int write_integer(Vm& vm, std::uint32_t number, std::uint32_t element, std::uint8_t op,
                            std::int64_t value) = 0;
  virtual int write_real(Vm& vm, std::uint32_t number, std::uint32_t element, std::uint8_t op,
                         double value) = 0;
  virtual int write_text(Vm& vm, std::uint32_t number, std::uint32_t element, std::uint8_t op,
                         std::string_view value) = 0;
};

class StoredSystemVariables final : public SystemVariables {
public:
  std::int64_t read_integer(Vm& vm, std::uint32_t number, std::uint32_t element) override;
  double read_real(Vm& vm, std::uint32_t number, std::uint32_t element) override;
  void read_text(Vm& vm, std::uint32_t number, std::uint32_t element, std::string& out) override;
  int write_integer(Vm& vm, std::uint32_t number, std::uint32_t element, std::uint8_t op,
                    std::int64_t value) override;
  int write_real(Vm& vm, std::uint32_t number, std::uint32_t element, std::uint8_t op,
                 double value) override;
  int write_text(Vm& vm, std::uint32_t number, std::uint32_t element, std::uint8_t op,
                 std::string_view value) override;
};

}  // namespace kivra::vm
