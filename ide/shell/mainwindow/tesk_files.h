#pragma once
// Opening and saving files without windows: the kind of a file by the open
// dialog's filters and by its extension, binary and compare-result files,
// read-only files, the hex dump of a binary file, where an included file is
// looked for, which files came with the installation and the copy of an
// example, the remembered answers of the three questions, and the names and
// text the New, Output file, Copy from File and Open File at Cursor
// commands work with.
#include <string>
#include <vector>

namespace plat {
class IniFile;
}

namespace shell {

// The open dialog's filter list; the position of a filter (1..9) is the
// kind of the files it matches.
extern const char* const kOpenFilter;
// The save dialog's filter list.
extern const char* const kSaveFilter;

enum FileKind : int {
  kKindNone = 0,
  kKindSource = 1,
  kKindOutput = 2,
  kKindText = 3,
  kKindCod = 4,
  kKindCoff = 5,
  kKindProject = 6,
  kKindRtf = 7,
  kKindFlowChart = 8,
  kKindAll = 9,
  kKindForcedHex = 255
};

// The 1-based position of the first pattern of `filterList` ("Caption|
// patterns|...") that contains "*." + the name's extension, in capitals;
// 0 when the name has no '.' or nothing contains it (containment: ".s" is
// found in "*.sym").
int FilterIndexOfFile(const std::string& name, const std::string& filterList);
// The text after the name's last '.', in capitals; empty without one.
std::string FileExtUpper(const std::string& name);

// How a file opened by its type shows, by its extension: a source (C, H) for
// editing, looked for on the include path; a list file (LST) read-only and
// highlighted; HEX and symbol files (SYM) read-only; a call tree (TRE)
// read-only without highlighting; the debug files as their dumps (COD; COF
// and O); a project (PJT) as the project; anything else for editing.
enum class OpenByType { Source, List, ReadOnly, PlainView, CodDump, CoffDump, Project, Edit };
OpenByType OpenByTypeOf(const std::string& name);

// The owner may not write the file, or we may not.
bool IsReadOnlyFile(const std::string& name);
// Gives the owner write permission; false with the reason in `error`.
bool MakeOwnerWritable(const std::string& name, std::string& error);

// A 0 byte or one of 128 and above among the first 1024; false for a file
// that cannot be read.
bool IsBinaryFile(const std::string& name);
// A ".$$$" file of at least 10 readable bytes beginning with "Comparing".
bool IsCompareResultFile(const std::string& name);

// The read-only hex dump: 16 bytes a line, each as two capital hex digits
// and a blank, five blanks after the 8th and the 16th; then ten blanks and
// the characters (32..126, else '.'), a blank after every 8th; CR LF. A
// short last line is padded so its characters stand in their column.
std::string HexDumpText(const std::string& bytes);

// Where Open Source File finds `name` (search on): beside it (its folder, or
// `currentDir` without one) first when `mustExist`, then the folders of the
// include path (';'-separated) in order; without `mustExist` the place
// beside it is the last resort. Empty when `mustExist` and nothing exists.
std::string FindSourceFile(const std::string& name, const std::string& includePath, bool mustExist,
                           const std::string& currentDir);

// Whether `file` contains `folder` ignoring case (the installation's
// folders as the questions test them).
bool ContainsFolder(const std::string& file, const std::string& folder);
// A file of the installation's examples, drivers or device files.
bool IsInstalledFile(const std::string& file);
// An example copied into `folder` (the projects folder): a copy made earlier
// is kept as it is, so the user's changes are never overwritten; a new copy
// keeps the example's time. Empty, with the reason in `error`, when no copy
// can be made.
std::string CopyExample(const std::string& example, const std::string& folder, std::string& error);

// The answers of the three questions that "Do not ask again" keeps in the
// settings file's [nags]: 0 ask, 100 and 101 the remembered button.
struct RememberedAnswers {
  int openExample = 0, readOnly = 0, saveDriver = 0;
};
RememberedAnswers ReadRememberedAnswers(const plat::IniFile& settings);
constexpr int kFirstButton = 100, kSecondButton = 101;

// One of the questions as a task dialog shows it.
struct TaskQuestion {
  std::string title, instruction, content;
  std::string buttons[2];  // answered 100 and 101
  int defaultButton = kSecondButton;
};
struct TaskAnswer {
  int button = 0;  // 100, 101, or 0 when the dialog was closed
  bool doNotAskAgain = false;
};
TaskQuestion OpenExampleQuestion();
TaskQuestion ReadOnlyQuestion();
TaskQuestion SaveSystemFileQuestion(const std::string& projectDir);

// The New command's file: ".c" added to a name without extension.
std::string NewFileName(const std::string& name);
// Copy from File: the file's lines, each ending in CR LF; false with the
// reason in `error` when it cannot be read.
bool ReadLinesForInsert(const std::string& name, std::string& text, std::string& error);
// The Output file command's filter: the outputs of the project named in
// place of '*' ("Project ..." first and "All ..." after while a project is
// open).
std::string OutputFileFilter(const std::string& projectName);

// Open File at Cursor: the name the cursor is on, cleaned, and how to look
// for it.
struct CursorFileRequest {
  std::string name;
  bool search = false, mustExist = false;
};
CursorFileRequest FileAtCursorRequest(std::string name, const std::string& documentFolder);

}  // namespace shell
