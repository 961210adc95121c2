#pragma once
// What Rudmar's main does with its command line; its window tests open a
// start file the same way.
#include <string>
#include <vector>

namespace rudmar {

class TForm3;

// Opens the one file `arguments` name (the editor's own format or RTF, by
// its name); false when the window refused it with a message, the new
// document staying. No argument keeps the new document.
bool OpenStartFile(TForm3& window, const std::vector<std::string>& arguments);

}  // namespace rudmar
