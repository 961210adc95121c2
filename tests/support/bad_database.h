#pragma once
// The device database in the states a user can hand a program: missing,
// cut short, random bytes, read-only. Every program that reads it is
// tested over this table.
#include <string>
#include <vector>

namespace testsupport {

enum class DatabaseState { Missing, CutShort, RandomBytes, ReadOnly };

struct DatabaseCase {
  DatabaseState state;
  const char* name;
  const char* problem;  // words of the program's message; empty when the file is usable
};

const std::vector<DatabaseCase>& DatabaseCases();

// Puts the database of that state at `path`, made from the installed one.
void PlaceDatabase(DatabaseState state, const std::string& path);

}  // namespace testsupport
