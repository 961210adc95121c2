/*
 * Checks the numbered unit list of a project's ini file, through the accessors and as raw text on
 * disk. Adding or removing a unit reaches the file at once, while the link flag stays in memory
 * until something else saves it. Units are numbered from 1 and kept relative to the project's
 * folder.
 */
#include "projectfileu.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

using kx::TprojectIni;
using testsupport::ReadFile;
using testsupport::TempDir;

TEST(ProjectUnits, AddReadAndLink) {
  TempDir dir;
  std::string pjt = dir / "proj/main.pjt";
  dir.MakeDir("proj");
  TprojectIni project(pjt);
  EXPECT_EQ(project.UnitCount(), 0);
  EXPECT_FALSE(project.GetLink());
  project.AddUnit(dir / "proj/main.c");
  project.AddUnit(dir / "proj/lib/uart.c");
  // A relative name stays relative; only its backslashes are turned.
  project.AddUnit("rel\\name.c");
  EXPECT_EQ(project.UnitCount(), 3);
  EXPECT_EQ(project.GetUnit(2), "lib/uart.c");
  EXPECT_EQ(project.GetUnit(3), "rel/name.c");
  EXPECT_EQ(project.GetUnit(9), "");
  project.SetLink(true);
  EXPECT_FALSE(TprojectIni(pjt).GetLink()) << "SetLink writes nothing";
  EXPECT_EQ(ReadFile(pjt), "[Units]\nCount=3\n1=main.c\n2=lib/uart.c\n3=rel/name.c\n");
}

TEST(ProjectUnits, RemoveIgnoresRemarkExtensionAndCase) {
  TempDir dir;
  std::string pjt = dir.Write("p/x.pjt",
                              "[PROJECT]\r\nTarget=x.hex\r\n[Units]\r\nCount=3\r\n1=main.c (main)\r\n"
                              "2=UNIT.o\r\n3=other.c (#import)\r\nLink=1\r\n");
  TprojectIni project(pjt);
  EXPECT_TRUE(project.GetLink());
  project.RemoveUnit(dir / "p/unit.c");
  EXPECT_EQ(project.UnitCount(), 2);
  EXPECT_EQ(project.GetUnit(1), "main.c (main)");
  EXPECT_EQ(project.GetUnit(2), "other.c (#import)");
  EXPECT_EQ(project.GetUnit(3), "other.c (#import)") << "keys above Count stay in the file";
  project.RemoveUnit("main.c");
  EXPECT_EQ(project.UnitCount(), 1);
  EXPECT_EQ(project.GetUnit(1), "other.c (#import)");
  EXPECT_EQ(ReadFile(pjt),
            "[PROJECT]\r\nTarget=x.hex\r\n[Units]\r\nCount=1\r\n1=other.c (#import)\r\n"
            "2=other.c (#import)\r\n3=other.c (#import)\r\nLink=1\r\n");
}
