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
// Appends the "Output Files:" block (CR LF lines) to the file at the path
// (while a set is open, to the set's new file of that path, when the set
// has one); false, the set failed, when it cannot be written.
bool WRITE_OUTPUT_FILES_BLOCK(const std::string& path);

// The output files of one compile make one set: while a set is open each
// new file is written beside its old one, and only when every file of the
// set was written whole do they all take their names. When one could not
// be written or listed, the others are dropped and the folder keeps the
// old set whole.
void BEGIN_OUTPUT_SET();
// Writes the whole file (into the open set, else in its place at once);
// false when it could not be written, the old file kept.
bool WRITE_OUTPUT_BYTES(const std::string& path, const std::string& bytes);
// Closes the set: each new file takes its name, the file it replaces kept
// beside it until SETTLE_OUTPUT_SET. False with `failed_path` set when a
// file of it could not take its name; then every name has its old file
// back (or none, as before).
bool END_OUTPUT_SET(std::string& failed_path);
// The set placed last stays (the files it replaced go), or, when a file
// that reports on it could not be written, each name gets its old file
// back.
void SETTLE_OUTPUT_SET(bool keep);
// The regular file at `path` goes when the open set takes its names,
// unless the set writes it anew; it stays when the set fails.
void REMOVE_WITH_OUTPUT_SET(const std::string& path);
// The bytes of an output file as this compile wrote it (the set's new file
// while the set is open); "" when it cannot be read.
std::string OUTPUT_FILE_BYTES(const std::string& path);
// Where those bytes are: the set's new file of the path, else the path.
std::string OUTPUT_FILE_PATH(const std::string& path);
// Keeps the cause a writer's error text ends with ("Cannot write p: No
// space left on device") for CANNOT_WRITE_SUBJECT.
void KEEP_WRITE_FAILURE(const std::string& error);
// The path of a file that cannot be written with the reason the system
// gave for the last failed write or listing ("d.lst: No space left on
// device"), the subject of the message that reports it.
std::string CANNOT_WRITE_SUBJECT(const std::string& path);

}  // namespace lusk

namespace lusk {
// Sends one progress report whatever the host kind (codes 10-102).
void SEND_PROGRESS(int32_t value, const std::string& text, int32_t code);
// The same for the codes an interactive host alone follows.
void SEND_HOST_PROGRESS(int32_t value, const std::string& text, int32_t code);
}  // namespace lusk
