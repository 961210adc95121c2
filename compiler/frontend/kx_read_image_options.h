#pragma once
// Option texts of directives such as "CLOCK=20MHZ, RESTART_WDT": consumed
// from the front one value at a time. Failures raise Ecerror (87 or 91).
#include <cstdint>
#include <string>

namespace lusk {

// Stop sets: "=,)" keywords, ",)" plain numbers, ",)N" frequencies and
// rates (a final 'N' selects numeric mode).
void SCAN_OPTION_VALUE(std::string& text, const std::string& stops, char& stop_char, std::string& word);
int32_t PARSE_OPTION_NUMBER(std::string& text, const std::string& stops);
// A time with unit S, MS, US or NS (a bare number is milliseconds), in 100 ns.
int32_t PARSE_OPTION_TIME(std::string& text);
void CHECK_OPTION_END(std::string& text);
// Defines a global named constant (a stream name, for instance).
void DEFINE_CONSTANT_NAME(const std::string& name, uint16_t value);

}  // namespace lusk
