/*
 * Runs unrtf on an RTF file and cuts off its header, so tests compare only the document's text.
 */
#include "project_fixture.h"

#include <gtest/gtest.h>

#include "run_tool.h"

namespace orvanetest {

std::string UnrtfText(const std::string& path) {
  testsupport::TempDir dir;
  const std::string out = dir / "text";
  EXPECT_EQ(testsupport::RunCaptured({"unrtf", "--text", path}, out, 60, true), 0);
  std::string text = testsupport::ReadFile(out);
  const std::string rule = "-----------------\n";
  // Output without the rule is returned whole.
  const size_t at = text.find(rule);
  return at == std::string::npos ? text : text.substr(at + rule.size());
}

}  // namespace orvanetest
