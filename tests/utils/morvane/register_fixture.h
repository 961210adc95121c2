#pragma once
// A small device database of the test's own for the register frame: one
// 14-bit part with a hand-made register map, names, groups, definitions and
// descriptions, written through the database writers.
#include <string>
#include <vector>

#include "kx_chipr.h"
#include "mvsfr.h"
#include "temp_dir.h"

namespace morvanetest {

struct RegisterFixture {
  std::vector<std::string> names;
  std::vector<std::string> categories;
  std::vector<kx::ByteRegister> definitions;
  std::vector<kx::RegisterDef> descriptions;
  // Parts: name, family and map.
  struct Part {
    std::string name;
    uint8_t family = 1;
    kx::AddressList map;
  };
  std::vector<Part> parts;

  // Writes the database to `path` and makes it the current one.
  void Write(const std::string& path) const;
};

// Finds the row of a register by its shown name; -1 when none.
int RowOf(const mv::RegisterFrame& frame, const std::string& name);

// A find runner that takes the choice `choice` and, when `name` is not
// empty, first switches the combo to that name (a Retry).
mv::FindRunner Choose(int choice, const std::string& name = "", std::vector<std::string>* choicesSeen = nullptr);

}  // namespace morvanetest
