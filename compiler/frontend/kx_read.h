#pragma once
// Compile set-up and end of source: puts the front end into a known state
// for every compilation and finishes the source after the last token.
#include <cstdint>
#include <string>

namespace lusk {

void INIT_COMPILER_DIRECTORIES(const std::string& base_directory, const std::string& include_list,
                               const std::string& default_include_list);
void GET_COMPILER_DIRECTORY(std::string& text);
const std::string& CompilerIncludeList();

// Returns 186, or 13 when the main source cannot be opened.
uint8_t BEGIN_COMPILE(const std::string& source_without_extension, const std::string& extension,
                      const std::string& defines, bool statistics, const std::string& error_file_name,
                      const std::string& link_build, uint16_t message_format, const std::string& device_options);
void END_OF_SOURCE();
// Goes back to the caller's current directory (every path out of a
// compilation calls it; a second call does nothing).
void RestoreCallerDirectory();

const std::string& SourceBaseName();
const std::string& DeviceOptionText();
const std::string& ProjectIncludeDirectories();
bool LinkBuild();
// The "#define NAME VALUE" lines of the caller's defines.
const std::string& CommandLineDefines();

void MARK_WDT_USED();
bool WdtUsed();
void MarkFusesGiven();
void RequestZeroRam();
bool ZERO_RAM_REQUESTED();

int32_t TEXT_TO_INT(const std::string& text);
void DEBUG_TRACE(const std::string& text);

}  // namespace lusk
