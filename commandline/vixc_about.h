#pragma once
// What the About box shows: the title, the IDE's version and one row per
// installed compiler library in the order of the compiler table.
#include <string>
#include <utility>
#include <vector>

namespace vixc {

struct AboutContent {
  std::string title;
  std::vector<std::pair<std::string, std::string>> rows;  // name, "Version ..."
  std::vector<std::string> notices;
};

// `program_path`: the running program, `year`: the current year.
AboutContent AboutBoxContent(const std::string& program_path, int year);
// The year of the local clock, for the copyright line.
int CurrentYear();
// The content as plain lines (the run without a display prints them).
std::vector<std::string> AboutLines(const AboutContent& content);

}  // namespace vixc
