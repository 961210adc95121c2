#pragma once
// What Strovan's main does with its command line.
#include <string>
#include <vector>

namespace strovan {

class TForm1;

// Opens the diagram file `arguments` name first (the desktop's "open
// with"); false when it was refused with a message, the new diagram
// staying. No argument keeps the new diagram.
bool OpenStartFile(TForm1& window, const std::vector<std::string>& arguments);

}  // namespace strovan
