#pragma once
// The ADC clock and channel choices of a part, read from the sectioned text
// file "TESK.HT" of the template folder. The part's ADC codes name the
// sections; markers in a line keep it only for some parts.
#include <string>
#include <string_view>
#include <vector>

#include "kx_chipr.h"

namespace wiz {

// "|"-separated names, position = the record's code.
extern const char* const kAdcClockNames;  // "Clock Select", 13 names
extern const char* const kAdcPinNames;    // "Pins Select", 31 names

std::string NthField(int n, std::string_view text);  // from 0; empty past the end
std::string FirstWord(std::string_view text);

// Evaluates and removes the markers of one line; false with `error` set on
// a number that does not read.
bool FilterHtLine(const kx::TChipRecord& chip, std::string& line, bool& keep, std::string& error);
// Appends the kept lines of one section of the file's text.
bool ReadHtSection(const kx::TChipRecord& chip, std::string_view ht, std::vector<std::string>& list,
                   std::string_view name, std::string& error);
// The lines the Analog page needs for the part, from the text of TESK.HT.
bool ReadAdcTablesFromText(const kx::TChipRecord& chip, std::string_view ht, std::vector<std::string>& list,
                           std::string& error);
// The same from the file "TESK.HT" in `templateDir`; a missing file is an
// error naming it.
bool ReadAdcTables(const kx::TChipRecord& chip, const std::string& templateDir, std::vector<std::string>& list,
                   std::string& error);

}  // namespace wiz
