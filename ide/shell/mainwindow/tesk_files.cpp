/*
 * Decides how files are opened, found, shown and named, and leaves the asking to the caller:
 * questions are returned as data, and failures as a false or empty result. A name is classified
 * either by its place in a filter list or by its exact extension, and two checks also read the
 * file's first bytes. CopyExample and MakeOwnerWritable change the disk; the rest read or build
 * text. No state is kept between calls.
 */
#include "tesk_files.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "kx_dirs.h"

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace shell {

// The order of the caption and pattern pairs must match FileKind, since FilterIndexOfFile returns
// a pair's position: "*.txt" stands third, which is kKindText. A pair inserted in the middle
// shifts the kinds after it.
const char* const kOpenFilter =
    "Source Code|*.c;*.h|Output files|*.lst;*.hex;*.sym;*.tre|Text files|*.txt|Debug files|*.cod|"
    "COFF Debug files|*.cof;*.out;*.o|Project files|*.pjt|RTF Documents|*.rtf;*.rvf|Flow Charts|*.dgr|"
    "All files|*.*";
const char* const kSaveFilter = "Source files|*.c;*.h|All File Types (*.*)|*.*";

namespace {

// Empty parts are kept, so positions in a filter list stay true; an empty text gives one empty
// part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// Up to `limit` bytes of the start of a file; false when it cannot be read.
bool ReadHead(const std::string& name, size_t limit, std::string& bytes) {
  if (!plat::FileExists(name)) return false;
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  bytes.assign(limit, '\0');
  in.read(bytes.data(), std::streamsize(limit));
  // Without this cut a short file would keep the zero bytes of the buffer, and IsBinaryFile would
  // call it binary.
  bytes.resize(size_t(in.gcount()));
  return true;
}

}  // namespace

std::string FileExtUpper(const std::string& name) {
  const std::string file = plat::NameOf(name);
  const size_t dot = file.rfind('.');
  return dot == std::string::npos ? "" : plat::UpperCase(file.substr(dot + 1));
}

OpenByType OpenByTypeOf(const std::string& name) {
  const std::string ext = FileExtUpper(name);
  if (ext == "C" || ext == "H") return OpenByType::Source;
  if (ext == "LST") return OpenByType::List;
  if (ext == "HEX" || ext == "SYM") return OpenByType::ReadOnly;
  if (ext == "TRE") return OpenByType::PlainView;
  if (ext == "COD") return OpenByType::CodDump;
  if (ext == "COF" || ext == "O") return OpenByType::CoffDump;
  if (ext == "PJT") return OpenByType::Project;
  return OpenByType::Edit;
}

bool IsReadOnlyFile(const std::string& name) {
  struct stat info {};
  // A missing file is not read-only. Both tests are needed: access() can succeed for root although
  // the owner bit is off, and it can fail for a file of another user although the bit is on.
  return ::stat(name.c_str(), &info) == 0 && (!(info.st_mode & S_IWUSR) || ::access(name.c_str(), W_OK) != 0);
}

bool MakeOwnerWritable(const std::string& name, std::string& error) {
  struct stat info {};
  if (::stat(name.c_str(), &info) == 0 && ::chmod(name.c_str(), info.st_mode | S_IWUSR) == 0) return true;
  error = std::strerror(errno);
  return false;
}

int FilterIndexOfFile(const std::string& name, const std::string& filterList) {
  if (plat::NameOf(name).find('.') == std::string::npos) return 0;
  const std::string wanted = "*." + FileExtUpper(name);
  const std::vector<std::string> fields = Split(filterList, '|');
  // Captions stand at even places and patterns at odd ones, so "main.hex", found in field 3, gives
  // 3 / 2 + 1 = 2. "*.*" is compared as plain text, so an extension such as ZIP gives 0 and not 9.
  for (size_t i = 1; i < fields.size(); i += 2)
    if (plat::UpperCase(fields[i]).find(wanted) != std::string::npos) return int(i / 2 + 1);
  return 0;
}

bool IsBinaryFile(const std::string& name) {
  std::string head;
  if (!ReadHead(name, 1024, head)) return false;
  // The bytes must be unsigned: where char is signed, values from 128 up would be negative and
  // pass as text. Accented letters in UTF-8 therefore count as binary, while an empty file does
  // not.
  for (unsigned char c : head)
    if (c == 0 || c >= 128) return true;
  return false;
}

bool IsCompareResultFile(const std::string& name) {
  std::string head;
  // The extension is tested first, so other files are not read at all.
  return FileExtUpper(name) == "$$$" && ReadHead(name, 50, head) && head.size() >= 10 &&
         head.rfind("Comparing", 0) == 0;
}

std::string HexDumpText(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out, hex, text;
  auto closeLine = [&] {
    out += hex + std::string(10, ' ') + text + "\r\n";
    hex.clear();
    text.clear();
  };
  size_t column = 0;
  for (unsigned char c : bytes) {
    hex += {digits[c >> 4], digits[c & 15], ' '};
    text += c >= 32 && c <= 126 ? char(c) : '.';
    if (++column % 8 == 0) {
      hex += "     ";
      text += ' ';
    }
    if (column == 16) {
      closeLine();
      column = 0;
    }
  }
  if (column > 0) {
    // The missing bytes keep their columns so the characters line up.
    for (; column < 16; ++column) hex += column == 7 ? "        " : "   ";
    // The gap after the 16th byte, which the loop above leaves out. A last line of 3 bytes has 9
    // characters, then 12, 8 and 24 blanks, and these 5 make 58, the width of a full line.
    hex += "     ";
    closeLine();
  }
  return out;
}

std::string FindSourceFile(const std::string& name, const std::string& includePath, bool mustExist,
                           const std::string& currentDir) {
  const std::string folder = plat::FolderOf(name).empty() ? currentDir : plat::FolderOf(name);
  // The include folders are searched for the bare name; a folder given in `name` counts only for
  // the place beside it.
  const std::string bare = plat::NameOf(name);
  const std::string beside = plat::JoinPath(folder, bare);
  if (mustExist && plat::FileExists(beside)) return beside;
  for (const std::string& entry : Split(includePath, ';')) {
    const std::string dir = plat::Trim(plat::ToInternalPath(entry));
    if (dir.empty()) continue;
    if (const std::string candidate = plat::JoinPath(dir, bare); plat::FileExists(candidate)) return candidate;
  }
  return mustExist ? "" : beside;
}

bool ContainsFolder(const std::string& file, const std::string& folder) {
  // An empty folder is refused first, because an empty string is found in every text.
  return !folder.empty() &&
         plat::UpperCase(file).find(plat::UpperCase(plat::WithoutTrailingSlash(folder))) != std::string::npos;
}

bool IsInstalledFile(const std::string& file) {
  return ContainsFolder(file, kx::GetInstallDir()) &&
         (ContainsFolder(file, kx::GetExamplesDir()) || ContainsFolder(file, kx::GetDriversDir()) ||
          ContainsFolder(file, kx::GetDevicesDir()));
}

std::string CopyExample(const std::string& example, const std::string& folder, std::string& error) {
  const std::string copy = plat::JoinPath(folder, plat::NameOf(example));
  if (plat::FileExists(copy)) return copy;
  plat::CreateDirectories(folder);
  // Written beside and linked in whole: a failed copy leaves no fragment
  // that a later open would take for the example.
  if (!plat::CopyFileNoReplace(example, copy, error)) return "";
  std::error_code failed;
  // The error_code forms do not throw, and `failed` is not looked at, so a copy whose time cannot
  // be set is still returned.
  std::filesystem::last_write_time(copy, std::filesystem::last_write_time(example, failed), failed);
  return copy;
}

RememberedAnswers ReadRememberedAnswers(const plat::IniFile& settings) {
  auto read = [&](const char* key) { return int(settings.ReadInteger("nags", key, 0)); };
  // A missing key reads as 0, which means ask. The order must follow the fields of
  // RememberedAnswers.
  return {read("openexample"), read("readonly"), read("savedriver")};
}

TaskQuestion OpenExampleQuestion() {
  // The order of the buttons fixes their numbers, 100 and 101, which are also what the settings
  // remember; swapping them would turn a stored answer into the other choice. The default, 101,
  // leaves the supplied example untouched.
  return {"Open Example File",
          "File is a supplied example",
          "This file is in the compiler example directory.  Changes made may be overwritten with the next compiler "
          "update.  Making a copy to your project directory is recomended.",
          {"Open in place", "Copy and Open"},
          kSecondButton};
}

TaskQuestion ReadOnlyQuestion() {
  return {"Attempt to edit a read only file",
          "File is marked Read Only",
          "Opening the file read only will prevent any changes from being made.  Alternatively the file mode can be "
          "changed to read/write before opening.",
          {"Change to R/W", "Open Read Only"},
          kSecondButton};
}

TaskQuestion SaveSystemFileQuestion(const std::string& projectDir) {
  return {"Save System File",
          "File is VIX supplied",
          "This file came with the compiler.  Changes made will be overwritten with the next compiler update.  "
          "Saving to the project directory is recomended.  The project directory is: \"" +
              projectDir + "\"",
          {"Save", "Save with project"},
          kSecondButton};
}

std::string NewFileName(const std::string& name) {
  // Only the last part of the path is tested, so "proj.v2/main" still becomes "proj.v2/main.c".
  return plat::NameOf(name).find('.') == std::string::npos ? name + ".c" : name;
}

bool ReadLinesForInsert(const std::string& name, std::string& text, std::string& error) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return false;
  }
  text.clear();
  for (std::string line; std::getline(in, line);) {
    // The file is read in binary, so a CR stays on the line and must go before CR LF is added.
    // "a\nb" becomes "a\r\nb\r\n": a last line without a break gets one too.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text += line + "\r\n";
  }
  return true;
}

std::string OutputFileFilter(const std::string& projectName) {
  const std::string text = "Output files|*.lst;*.sta;*.tre;*.sym;*.hex;*.cof;*.cod;*.err";
  const std::string named = plat::ReplaceAll(text, "*", projectName);
  return projectName.empty() ? named : "Project " + named + "|All " + text;
}

CursorFileRequest FileAtCursorRequest(std::string name, const std::string& documentFolder) {
  CursorFileRequest request;
  // Read before the brackets are stripped, as '<' is what tells the two forms apart: "dev.h" in
  // quotes must exist, <dev.h> need not.
  request.mustExist = name.size() >= 2 && name[0] != '<';
  name = plat::ReplaceAll(name, "\"", "");
  for (char bracket : {'<', '>'})
    if (const size_t at = name.find(bracket); at != std::string::npos) name.erase(at, 1);
  name = plat::ToInternalPath(name);
  request.search = !plat::IsAbsolutePath(name);
  // A relative name is placed in the document's folder and marked for searching; an absolute one
  // is taken as it stands, without a search.
  request.name = request.search ? plat::JoinPath(documentFolder, name) : name;
  return request;
}

}  // namespace shell
