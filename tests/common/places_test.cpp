// GTK's bookmarks file as the suite's places bar: the suite's places added,
// replaced and removed while the user's lines, broken ones too, stay; file
// URLs with blanks and odd bytes; an unreadable file reported.
#include "platform/places.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

using namespace plat;

TEST(Places, SuitePlacesComeAndGoBesideTheUsersLines) {
  testsupport::TempDir dir;
  const std::string file = dir / "gtk-3.0/bookmarks";
  std::string error;
  ASSERT_TRUE(WriteSuitePlaces(file, {"/w/Projects/", "/w/ex amples"}, error)) << error;  // the folder is made
  const std::string users =
      "file:///home/u/Music\nsftp://host/x Remote\n\x01garbage \xff\nfile:///w/Projects VIX Projects\n";
  dir.Write("gtk-3.0/bookmarks", users);
  ASSERT_TRUE(WriteSuitePlaces(file, {"/w/ex amples", "/w/d\xe9vices"}, error)) << error;
  EXPECT_EQ(testsupport::ReadFile(file),
            "file:///home/u/Music\nsftp://host/x Remote\n\x01garbage \xff\n"
            "file:///w/ex%20amples VIX ex amples\nfile:///w/d%E9vices VIX d\xe9vices\n");
  std::vector<Place> places;
  ASSERT_TRUE(ReadPlaces(file, places, error));
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0].folder, "/home/u/Music");
  EXPECT_FALSE(places[0].suite);
  EXPECT_EQ(places[2].folder, "/w/d\xe9vices");
  EXPECT_TRUE(places[2].suite);
  ASSERT_TRUE(WriteSuitePlaces(file, {}, error));
  EXPECT_EQ(testsupport::ReadFile(file), "file:///home/u/Music\nsftp://host/x Remote\n\x01garbage \xff\n");

  EXPECT_EQ(FolderOfFileUrl("file:///a%2"), "/a%2");
  EXPECT_EQ(FolderOfFileUrl("file://host/x"), "");
  EXPECT_EQ(FolderOfFileUrl("http://x"), "");
  ASSERT_TRUE(ReadPlaces(dir / "missing", places, error));
  EXPECT_TRUE(places.empty());
}

TEST(Places, AnUnreadableFileIsKeptAndReported) {
  testsupport::TempDir dir;
  const std::string file = dir.MakeDir("bookmarks");  // a folder where the file belongs
  dir.Write("bookmarks/inside", "kept");
  std::vector<Place> places;
  std::string error;
  EXPECT_FALSE(ReadPlaces(file, places, error));
  EXPECT_NE(error.find(file), std::string::npos) << error;
  EXPECT_FALSE(WriteSuitePlaces(file, {"/w"}, error));
  EXPECT_EQ(testsupport::ReadFile(file + "/inside"), "kept");
}
