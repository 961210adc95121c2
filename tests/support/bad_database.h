#pragma once
// The device database in the states a user can hand a program: missing,
// cut short off and on a record boundary, random bytes, random contents
// under intact record headers, a fuse name past the name pool, a part with
// an impossible memory size, the compiler's scratch RAM off the part's RAM,
// read-only. Every program that reads it is
// tested over this table.
#include <string>
#include <vector>

#include "kx_chipr.h"

namespace testsupport {

enum class DatabaseState {
  Missing,
  CutShort,
  CutOnRecordBoundary,
  RandomBytes,
  RandomContents,
  PoolIndexPastPool,
  ImpossibleSize,
  ScratchOffRam,
  ReadOnly
};

struct DatabaseCase {
  DatabaseState state;
  const char* name;
  const char* problem;  // words of the program's message; empty when the file is usable
};

const std::vector<DatabaseCase>& DatabaseCases();

// Puts the database of that state at `path`, made from the installed one.
void PlaceDatabase(DatabaseState state, const std::string& path);

// Gives a made-up part fields that a core of any family can hold (512
// program words, a stack of 2, RAM and the scratch bytes at 0x10-0x1F, the
// configuration word where its family has it, the ID words after the
// program), so that the database check passes it.
void GiveFittingFields(kx::TChipRecord& part);

}  // namespace testsupport
