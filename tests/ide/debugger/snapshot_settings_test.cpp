// The snapshot choices in profiles: every key round trips, missing keys
// read as the profile defaults, and the session writes the "snapshot"
// section beside the windows' settings.
#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "session_fixture.h"
#include "snapshot_settings.h"

namespace {

class SnapshotSettings : public dbgtest::SessionTest {};

TEST_F(SnapshotSettings, EveryKeyRoundTripsThroughADebugProfile) {
  dbg::TSnapshotSettings& chosen = session->SnapshotSettings();
  // The values differ from those a load without keys would give wherever a lost key has to show.
  // kUnique is stored as 2, the number read back below, so renumbering the constants would change
  // the meaning of existing profiles.
  chosen.where = dbg::TSnapshotSettings::kUnique;
  chosen.fileName = "run log.txt";
  chosen.whenBreak = chosen.breaks = chosen.ram = chosen.stack = chosen.logNew = chosen.nextC = true;
  chosen.status = chosen.watches = chosen.romPc = false;
  // LastCEnabled() depends on whenStep, but the tick itself is a setting of its own and must be
  // stored and loaded unchanged.
  chosen.lastC = true;  // ticked while "After each single step" is off
  chosen.ramStart = 0x20;
  chosen.ramEnd = 0x7F;
  chosen.romStart = 0x100;
  chosen.romEnd = 0x1FF;
  EXPECT_FALSE(chosen.LastCEnabled());
  const std::string profile = dir / "all.dbg";
  session->SaveDebugProfile(profile);
  // Written into the same file after the windows' sections. Both must be found there, so the
  // second save may not start the file anew.
  session->SaveSnapshotSettings(profile);
  const plat::IniFile ini(profile);
  EXPECT_EQ(ini.ReadString("debugstub", "TDebugFormRAM", ""), "saved") << "the windows' sections too";
  EXPECT_EQ(ini.ReadInteger("snapshot", "where", -1), 2);
  EXPECT_EQ(ini.ReadInteger("snapshot", "ramend", -1), 0x7F);

  // A copy, because chosen refers to the session's own object, which the next line resets. What is
  // checked after that can come only from the profile.
  const dbg::TSnapshotSettings saved = chosen;
  chosen = dbg::TSnapshotSettings();
  session->LoadSnapshotSettings(profile);
  EXPECT_EQ(chosen.where, saved.where);
  EXPECT_EQ(chosen.fileName, saved.fileName);
  EXPECT_TRUE(chosen.whenBreak && chosen.breaks && chosen.ram && chosen.stack && chosen.logNew && chosen.nextC);
  EXPECT_FALSE(chosen.status || chosen.watches || chosen.romPc || chosen.whenStep || chosen.eval);
  EXPECT_TRUE(chosen.lastC) << "kept although disabled";
  EXPECT_EQ(chosen.ramStart, 0x20);
  EXPECT_EQ(chosen.ramEnd, 0x7F);
  EXPECT_EQ(chosen.romStart, 0x100);
  EXPECT_EQ(chosen.romEnd, 0x1FF);
}

TEST_F(SnapshotSettings, MissingKeysAndGarbageReadAsTheDefaults) {
  // The three texts are a section without keys, one with a number out of range, a word for a
  // number and a key without "=", and an empty file. Each has to give the same defaults.
  for (const char* text : {"[snapshot]\n", "[snapshot]\nwhere=9\nramend=x\n\x01\x02garbage\nromend\n", ""}) {
    SCOPED_TRACE(text);
    dbg::TSnapshotSettings& s = session->SnapshotSettings();
    // Set away from the expected results first. Otherwise a load that did nothing could pass.
    s.status = s.romPc = true;
    s.where = dbg::TSnapshotSettings::kAppend;
    session->LoadSnapshotSettings(dir.Write("p.sna", text));
    EXPECT_EQ(s.where, dbg::TSnapshotSettings::kPrinter);
    EXPECT_FALSE(s.FileShown());
    EXPECT_EQ(s.fileName, "debuglog.txt");
    // Not the same as a new TSnapshotSettings, which has these two boxes on: a key missing from a
    // profile reads as off.
    EXPECT_FALSE(s.status || s.romPc) << "boxes off";
    EXPECT_EQ(s.romStart, 0);
    EXPECT_EQ(s.romEnd, 8191);
    EXPECT_EQ(s.ramStart, 0);
    EXPECT_EQ(s.ramEnd, 255);
  }
}

}  // namespace
