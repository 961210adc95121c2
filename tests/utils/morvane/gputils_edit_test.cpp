// The device database's gputils check run on a copy edited through the
// editor: every 12-bit part edited and saved still agrees with gputils, and
// a wrong "Config Location" is caught, naming the part and the field.
#include <gtest/gtest.h>

#include "gputils_check.h"
#include "morvane_fixture.h"

namespace morvanetest {
namespace {

TEST_F(DatabaseTest, EditedCopyStillAgreesWithGputils) {
  Open();
  int edited = 0;
  for (const std::string& name : std::vector<std::string>(main_->List(mv::kListParts).items)) {
    mv::PartEditor* e = OpenPart(name);
    ASSERT_NE(e, nullptr) << name;
    if (e->Working().FamilyCode() != kx::kFamily12Bit) continue;
    SetRow(*e, "Tested", "Prgm/Debug Good");
    SetRow(*e, "Data Sheet PDF", "ds-" + name + ".pdf");
    ASSERT_TRUE(e->Save()) << name;
    ++edited;
  }
  size_t checked = 0;
  std::vector<std::string> failures = devdbcheck::CheckBaselineParts(db_, &checked);
  EXPECT_EQ(checked, size_t(edited));
  EXPECT_GT(edited, 40);
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(Stored("PIC12F508").ShortString(kx::chip::kDataSheet, 33), "ds-PIC12F508");

  Open();
  mv::PartEditor* e = OpenPart("PIC12F508");
  ASSERT_NE(e, nullptr);
  const int first = e->grid().Find("Config Location");
  std::string error;
  ASSERT_TRUE(e->grid().SetShownText(first, "7FE", error)) << error;
  ASSERT_TRUE(e->Save());
  failures = devdbcheck::CheckBaselineParts(db_);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "PIC12F508: field Config Location (editor) is 0x7FE, gputils has 0xFFF");
}

}  // namespace
}  // namespace morvanetest
