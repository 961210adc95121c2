#pragma once
// Services of the compiler driver that the front end and back end call:
// the list of output files, progress reporting, the version text and the
// file helpers. The driver proper (COMPILE and its loops) builds on them.
#include <cstdint>
#include <string>

#include "compiler_api.h"

namespace lusk {

// Progress callback of the running compilation; null or disabled: nothing
// is reported.
void SetProgressCallback(CompileProgressCallback callback, bool enabled);
// A compile starts; it starts again from its first line (what the host was
// sent already is not sent again while the new attempt repeats it).
void START_PROGRESS();
void REPEAT_PROGRESS();
void REPORT_COMPILING_FILE(const std::string& path);
void REPORT_PROGRESS_TICK();

void COMPILER_VERSION(std::string& text);

// True when the path is empty or names no regular file. '\' in the path
// becomes '/' (in place).
bool INPUT_FILE_MISSING(std::string& path);

// The folder output paths are shown relative to in the output-file list.
void SetOutputProjectDirectory(const std::string& folder);
// Creates the file empty (unless the kind is "Project") and lists it under
// the kind; true on failure.
bool CREATE_OUTPUT_FILE(std::string& path, const std::string& kind);
// Whether a new file could take the place of `path`: its folder can be
// written, and so can the file there, when there is one that is no folder.
// Nothing is created or cut: the writers put the new file in place whole.
bool OUTPUT_FILE_REPLACEABLE(const std::string& path);
// The same for a file that is opened for appending.
bool APPEND_OUTPUT_FILE(std::string& path, const std::string& kind);
// Without a prefix the list is emptied; with one, matching entries go.
void FORGET_OUTPUT_FILES();
void FORGET_OUTPUT_FILES(const std::string& prefix);
const std::string& OutputFileListEntry(size_t index);
size_t OutputFileListCount();
// Appends the "Output Files:" block (CR LF lines) to the file at the path.
void WRITE_OUTPUT_FILES_BLOCK(const std::string& path);

}  // namespace lusk

namespace lusk {
// Sends one progress report whatever the host kind (codes 10-102).
void SEND_PROGRESS(int32_t value, const std::string& text, int32_t code);
// The same for the codes an interactive host alone follows.
void SEND_HOST_PROGRESS(int32_t value, const std::string& text, int32_t code);
}  // namespace lusk
