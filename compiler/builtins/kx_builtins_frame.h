#pragma once
// The frame every built-in function shares: the registration lists that
// fill the built-in table at #device (each group of built-ins adds its
// entries to a list), the dispatch of a call to its handler with the
// failure path, the per-compilation state of the library and the #use
// dispatcher (each library installs the handler of its word).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frontend/kx_builtin_library.h"
#include "frontend/kx_builtin_table.h"

namespace lusk {

enum class BuiltinGroup { Misc, Eeprom, String, Io, TimerAdc };

struct BUILTIN_REGISTRATION {
  std::string name;
  BUILTIN_HANDLER handler = nullptr;
  uint16_t count_code = 0;
  uint16_t variant = 0;
  std::string kinds;
  // Whether the current part has the built-in (always, when empty).
  std::function<bool()> present;
};

// Adds a built-in to a registration list. The general group is registered
// in the fixed order of its names (MISC_BUILTIN_ORDER); a name outside that
// order comes after them. Other groups keep the order of addition.
void ADD_BUILTIN_REGISTRATION(BuiltinGroup group, const BUILTIN_REGISTRATION& registration);
// The same for a built-in every part has.
void ADD_BUILTIN(BuiltinGroup group, const std::string& name, BUILTIN_HANDLER handler, uint16_t count_code,
                 uint16_t variant = 0, const std::string& kinds = "");
void CLEAR_BUILTIN_REGISTRATIONS();
const std::vector<std::string>& MISC_BUILTIN_ORDER();

// The handler of one #use word: (word, text after the word, line).
using USE_HANDLER = std::function<void(const std::string& word, const std::string& rest, uint32_t line)>;
void SET_USE_HANDLER(const std::string& word, USE_HANDLER handler);

struct BUILTIN_LIBRARY_STATE {
  bool rtos_used = false;
  uint8_t rs232_current_stream = 0, rs232_stream_count = 0;
  uint8_t rs232_between[3] = {0, 0, 0};
  uint8_t i2c_stream_count = 0;
  uint8_t spi_stream_count = 0, spi_current_stream = 0;
  uint32_t device_line_scr = 0;
  int32_t putc_routine = -1, getc_routine = -1;
  int32_t i2c_collision_bit = -1;
  uint32_t clock_frequency = 0;
  int32_t rs232_errors_var = -1, sprintf_string_var = -1, printf_exponent_var = -1;
  // Segments of the direct LCD driver the program uses.
  std::array<bool, 40> lcd_segments_used{};
};
BUILTIN_LIBRARY_STATE& LIBRARY_STATE();

// Eight bytes for the debug file: the character output and input routine
// addresses plus 1, low byte first, each followed by two zero bytes.
std::string STDIO_ROUTINE_ADDRESSES();

// Whether the value of the built-in call being compiled is used.
bool BUILTIN_CALL_FLAG();
bool IS_BUILTIN_HANDLER(BUILTIN_HANDLER handler);

// Declares the dynamic-memory head (#use dynamic_memory); installed by the
// declarations, a no-op until then.
std::function<void()>& DECLARE_DYNAMIC_HEAD_HOOK();

// The segment-enable register values of the direct LCD driver `variant`
// (DEVICE_DIRECT_LCD, not 0) for the 40 segment-used flags: one bit a
// segment, eight segments a register; variant 1 has one register whose
// bit b stands for segments 5b .. 5b+4.
std::vector<uint8_t> LCD_SEGMENT_ENABLE_BYTES(uint8_t variant, const std::array<bool, 40>& segments);
// At the end of a compile, on parts with a direct LCD driver: the LCD
// control registers cleared and the segment-enable registers set in the
// global initialisation code. Registers the part does not name are left out.
void GEN_LCD_INIT(const std::array<bool, 40>& segments);

// What the scheduler module answers for the library's RTOS calls; the
// defaults know no tasks.
struct RTOS_LINKS {
  std::function<void(const std::string& text)> task_directive = [](const std::string&) {};
  std::function<int(uint16_t function_symbol)> task_index = [](uint16_t) { return 0; };
  std::function<uint16_t(int n)> task_function = [](int) { return uint16_t(0); };
  std::function<void(std::ostream& file)> write_schedule = [](std::ostream&) {};
  // Forgets the tasks of the last compilation.
  std::function<void()> reset = [] {};
};
RTOS_LINKS& RTOS_HOOKS();
// Notes each function the compile opens, for the tasks of #task.
void RTOS_TRACK_FUNCTION(uint16_t function_symbol);

// The groups of the library: each adds its built-ins to the registration
// lists and its #use words to the dispatcher. InstallBuiltinLibrary runs
// them all, once, from the compiler's wiring; a new group adds its line there.
void InstallArithmeticBuiltins();
void InstallCopyBuiltins();
void InstallBitBuiltins();
void InstallShiftBuiltins();
void InstallControlBuiltins();
void InstallDelayBuiltins();
void InstallIoBuiltins();
void InstallTimerBuiltins();
void InstallAnalogBuiltins();
void InstallEepromBuiltins();
void InstallSpiBuiltins();
void InstallI2cBuiltins();
void InstallRtosBuiltins();
void InstallBuiltinLibrary();

// State of a library module that lives for one compilation: `reset` runs
// with the frame's own reset at #device.
void ADD_LIBRARY_RESET(std::function<void()> reset);

class BuiltinFrame : public BuiltinLibrary {
 public:
  void REGISTER_MISC_BUILTINS(uint32_t next_running_line) override;
  void REGISTER_STRING_BUILTINS() override;
  void REGISTER_IO_BUILTINS() override;
  void REGISTER_TIMER_ADC_BUILTINS() override;
  void REGISTER_EEPROM_BUILTINS();
  bool IS_BUILTIN(uint16_t name_id) override;
  uint16_t BUILTIN_INFO(uint16_t name_id, std::string& kinds, uint8_t& status) override;
  void CALL_BUILTIN(EXPR_RECORD& record, uint16_t name_id, const OPERAND_RECORD* arguments, uint8_t value_used,
                    uint8_t argument_count, uint8_t& status) override;
  void GEN_INT_MULDIV(EXPR_RECORD& record, uint8_t& status) override;
  uint16_t MULTIPLY_ROUTINE_SYMBOL(int bytes) override;
  void GEN_FLOAT_OPERATION(EXPR_RECORD& record, uint8_t& status) override;
  void GEN_WIDENING_MULTIPLY(EXPR_RECORD& record, const OPERAND_RECORD* arguments, uint8_t count,
                             uint8_t variant) override;
  void GEN_PUT_CONST_STRING(EXPR_RECORD& record, uint16_t function_symbol, const OPERAND_RECORD& text, uint8_t& status,
                            bool flag) override;
  void GEN_STRCPY(EXPR_RECORD& record, const OPERAND_RECORD* descriptor, uint8_t count, uint8_t flag) override;
  void GEN_MEMCPY(EXPR_RECORD& record, const OPERAND_RECORD* descriptor, uint8_t count, uint8_t flag) override;
  uint16_t INT_TO_FLOAT_ROUTINE(uint16_t integer_type, uint8_t& status) override;
  uint16_t FLOAT_TO_INT_ROUTINE(uint16_t integer_type, uint8_t& status) override;
  uint16_t READBITA_ROUTINE() override;
  uint16_t READBBITA_ROUTINE() override;
  uint16_t WRITEBITA_ROUTINE() override;
  uint16_t WRITEBBITA_ROUTINE() override;
  void USE_DIRECTIVE(const std::string& text, uint32_t next_running_line) override;
  void USE_RTOS_DIRECTIVE(const std::string& text) override;
  void TASK_DIRECTIVE(const std::string& text) override;
  int RTOS_TASK_INDEX(uint16_t function_symbol) override;
  uint16_t RTOS_TASK_FUNCTION(int n) override;
  void WRITE_TASK_SCHEDULE(std::ostream& file) override;
  uint32_t OscillatorFrequency() override;
};

// The library's frame, which InstallBuiltinLibrary makes the library in use.
BuiltinFrame& BUILTIN_FRAME();

}  // namespace lusk
