#pragma once
// What the compiler's front end and back end call of the built-in function
// library (code generators of the built-ins, library routines, #use, #task
// and the RTOS). The library installs its implementation with
// SetBuiltinLibrary; until then a minimal default serves.
#include <cstdint>
#include <ostream>
#include <string>

namespace lusk {

class BuiltinLibrary {
 public:
  virtual ~BuiltinLibrary() = default;
  // Registration after #device, called in this order.
  virtual void REGISTER_MISC_BUILTINS(uint32_t next_running_line) { (void)next_running_line; }
  virtual void REGISTER_STRING_BUILTINS() {}
  virtual void REGISTER_IO_BUILTINS() {}
  virtual void REGISTER_TIMER_ADC_BUILTINS() {}
  virtual bool IS_BUILTIN(uint16_t name_id) { (void)name_id; return false; }
  // #use with its text (blanks removed); raises Ecerror on errors. The
  // default knows no library: raise code 88 with the word in quotes.
  virtual void USE_DIRECTIVE(const std::string& text, uint32_t next_running_line);
  // With an empty text only forgets that #use rtos was given.
  virtual void USE_RTOS_DIRECTIVE(const std::string& text) { (void)text; }
  virtual void TASK_DIRECTIVE(const std::string& text) { (void)text; }
  virtual int RTOS_TASK_INDEX(uint16_t function_symbol) { (void)function_symbol; return 0; }
  virtual uint16_t RTOS_TASK_FUNCTION(int n) { (void)n; return 0; }
  virtual void WRITE_TASK_SCHEDULE(std::ostream& file) { (void)file; }
  // The oscillator frequency that #use delay set (0 when none).
  virtual uint32_t OscillatorFrequency() { return 0; }
};

// The library in use; never null. Passing null restores the default.
BuiltinLibrary& Builtins();
void SetBuiltinLibrary(BuiltinLibrary* library);

}  // namespace lusk
