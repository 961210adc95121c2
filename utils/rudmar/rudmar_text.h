#pragma once
// UTF-8 and UTF-16 texts of the editor's logic (the window's text is
// UTF-16, the lists and dictionaries are UTF-8 files).
#include <string>

namespace rudmar {

std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

}  // namespace rudmar
