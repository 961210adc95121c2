/*
 * Builds a small database through the program's own writers, and supplies a row lookup and a
 * scripted find dialog for the register frame's tests.
 */
#include "register_fixture.h"

#include <gtest/gtest.h>

#include <memory>

#include "bad_database.h"
#include "platform/safe_file.h"

namespace morvanetest {

void RegisterFixture::Write(const std::string& path) const {
  // An empty file first: the writers add their records to it.
  std::string error;
  EXPECT_TRUE(plat::WriteFileAtomically(path, "", error)) << error;
  // The writers below take no path, so the current file must be set first.
  kx::SetDeviceFile(path);
  for (const Part& p : parts) {
    kx::TChipRecord r;
    r.SetName(p.name);
    r.SetKind('C');
    r.SetU8(kx::chip::kFamily, p.family);
    testsupport::GiveFittingFields(r);
    r.SetShortString(kx::chip::kDataSheet, 33, "DS" + p.name);
    kx::PackAddressTable(r, p.map);
    kx::AddDeviceRecord(r);
  }
  kx::WriteRegisterNames({names, categories}, false);
  kx::WriteByteRegisters(definitions);
  kx::WriteRegisterDefs(descriptions, false);
}

int RowOf(const mv::RegisterFrame& frame, const std::string& name) {
  for (size_t r = 0; r < frame.Rows().size(); ++r)
    if (frame.Rows()[r].cells[1] == name) return int(r);
  return -1;
}

mv::FindRunner Choose(int choice, const std::string& name, std::vector<std::string>* choicesSeen) {
  // The lambda captures by value, so the flag is shared through a pointer to last between calls.
  // With "INDF" the first call returns Retry and the second Ok; an empty name goes straight to Ok.
  auto switched = std::make_shared<bool>(name.empty());
  return [=](mv::FindDialog& dialog) {
    if (!*switched) {
      *switched = true;
      dialog.name = name;
      return mv::FindResult::Retry;
    }
    // Copied after any switch, so these are the choices for the new name.
    if (choicesSeen) *choicesSeen = dialog.choices;
    dialog.choice = choice;
    return mv::FindResult::Ok;
  };
}

}  // namespace morvanetest
