// The diagram file: saved, opened and saved again byte for byte; the
// opened model equal to the saved one; bad files refused with a message and
// nothing handed over.
#include <gtest/gtest.h>

#include "diagram_fixture.h"
#include "strovan_file.h"

using namespace strovan;

namespace {

// Checks SaveDiagram and LoadDiagram against each other, mostly on the fixture diagram. The round
// trip compares models to show that nothing is lost in reading, then texts to show that a second
// save writes the same. The refusal test makes most of its bad texts by changing one spot in a
// good save, so the expected message can be tied to that spot. The last test adds a callback that
// decides whether picture bytes are acceptable.
TEST(DiagramFile, RoundTripKeepsEveryKindAndProperty) {
  const Diagram saved = strovantest::EveryKind();
  const std::string text = SaveDiagram(saved);
  Diagram opened;
  std::string error;
  ASSERT_TRUE(LoadDiagram(text, opened, error)) << error;
  ASSERT_EQ(opened.items.size(), saved.items.size());
  for (size_t i = 0; i < saved.items.size(); ++i) EXPECT_EQ(opened.items[i], saved.items[i]) << "item " << i;
  EXPECT_EQ(opened.view, saved.view);
  EXPECT_EQ(opened, saved);
  EXPECT_EQ(SaveDiagram(opened), text);
  Diagram empty;
  ASSERT_TRUE(LoadDiagram(SaveDiagram(Diagram()), empty, error)) << error;
  EXPECT_EQ(empty, Diagram());
}

TEST(DiagramFile, BadFilesAreRefusedWithAMessage) {
  const std::string good = SaveDiagram(strovantest::EveryKind());
  // Changes the first match only. A pattern that is not found is reported and the good text
  // returned, so that row then fails again by loading.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    const size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  struct Case {
    std::string text;
    std::string message;
  };
  // Replacing " w=" with " w=0 q=" turns w=110 into w=0 and leaves 110 to a made-up field q; the
  // row expects the complaint about w, not the one about an unknown field.
  const Case cases[] = {
      {"", "line 0: the file is empty"},
      {"PK\x03\x04 binary", "line 1: not a diagram file of this version"},
      {good.substr(0, good.size() / 2), "line"},
      {good.substr(0, good.size() - 4), "ends too soon"},
      {replaced(" Process ", " Hexagon "), "unknown block kind \"Hexagon\""},
      {replaced(" Line ", " Process "), "unknown link kind"},
      {replaced("from=1 ", "from=999 "), "ends on a missing block 999"},
      {replaced(" x=20 ", " x=-5 "), "x is out of range"},
      {replaced(" x=20 ", " x=1e300 "), "x is out of range"},
      {replaced(" x=20 ", " x=nan "), "x is not a number"},
      {replaced(" w=", " w=0 q="), "w is out of range"},
      {replaced("zoom=150", "zoom=500"), "zoom is out of range"},
      {replaced("fill=", "fill=12 x2="), "fill is not a colour"},
      {replaced("text=\"", "text=\"\\"), "line"},
      {replaced("picture=iVBO", "picture=*VBO"), "the picture is not base64"},
      {replaced("block 2 ", "block 1 "), "item 1 given twice"},
      {replaced("end\n", "end\nmore\n"), "text after the end"},
      {replaced("gridsize=8", "gridsize=8 colour=1"), "unknown field \"colour\""},
  };
  for (const Case& c : cases) {
    // Starts from a full diagram, since a failed load that cleared its target would go unnoticed
    // on an empty one.
    Diagram target = strovantest::EveryKind();
    const Diagram before = target;
    std::string error;
    EXPECT_FALSE(LoadDiagram(c.text, target, error)) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error << " / " << c.message;
    EXPECT_EQ(target, before);
  }
}

TEST(DiagramFile, PicturesThatDoNotDecodeAreRefused) {
  const std::string text = SaveDiagram(strovantest::EveryKind());
  Diagram d;
  std::string error;
  EXPECT_FALSE(LoadDiagram(text, d, error, [](const std::string&) { return false; }));
  EXPECT_NE(error.find("cannot be read"), std::string::npos);
  // The callback receives the decoded picture, not its base64 text, so comparing with the original
  // bytes also checks the decoding.
  EXPECT_TRUE(LoadDiagram(text, d, error, [](const std::string& b) { return b == strovantest::TinyPng(); }));
}

}  // namespace
