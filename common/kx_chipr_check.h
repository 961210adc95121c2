#pragma once
// What a part record may hold: the ranges the database check applies to the
// fields the compiler relies on, from what the core of the part's family
// can hold. The device table editor offers the same ranges.
#include <cstdint>
#include <string>
#include <string_view>

#include "kx_chipr.h"

namespace kx {

// The range the check allows a labelled field of this part ("Program
// (words)", "Stack", "C Scratch RAM", "Last user RAM", "Config Location",
// and on 12-bit cores "ID Location" and "OSCCAL location"; the check ties
// the last three closer, to the family and to other fields); false when it
// sets none for the field.
bool FieldLimits(const TChipRecord& part, std::string_view label, uint32_t& low, uint32_t& high);
// The first field of a part record that its family cannot hold, as the
// check words it ("part X has ..."); empty when every field fits.
std::string PartFieldProblem(const TChipRecord& part);

}  // namespace kx
