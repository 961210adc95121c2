#pragma once
// Path handling for the suite on Linux. Paths use '/' inside the programs;
// a path read from a file, a command line or a setting may use '\' as a
// separator and may start with a drive ("C:"), which is dropped.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// '\' becomes '/', and a leading drive letter with its colon is dropped.
std::string ToInternalPath(std::string_view path);
bool IsAbsolutePath(std::string_view path);
// True when the text starts with a drive ("C:") or a separator.
bool HasRootPart(std::string_view path);

// Joins a folder and a name with exactly one '/' between them.
std::string JoinPath(std::string_view folder, std::string_view name);
// Ensures a trailing '/' (an empty text stays empty).
std::string WithTrailingSlash(std::string_view folder);
std::string WithoutTrailingSlash(std::string_view folder);
// The folder part including its trailing '/', or "" when there is none.
std::string FolderOf(std::string_view path);
// The part after the last '/' (or '\').
std::string NameOf(std::string_view path);

bool FileExists(const std::string& path);       // a regular file
bool DirectoryExists(const std::string& path);
bool PathExists(const std::string& path);
// Modification time in seconds since the epoch, nullopt when missing.
std::optional<double> FileModificationTime(const std::string& path);
bool CreateDirectories(const std::string& path);

// Full, lexically normal absolute path (relative paths against the current
// folder); no symbolic links are resolved.
std::string FullPath(std::string_view path);
// `path` relative to `folder` (both made full first): common leading folders
// removed and "../" for each folder to climb.
std::string RelativePath(std::string_view path, std::string_view folder);
std::string CurrentDirectory();
bool SetCurrentDirectory(const std::string& folder);

// Finds a file or folder the way Windows would match it: the path as given
// first, then each component that does not exist compared ignoring case
// within its folder. nullopt when nothing matches.
std::optional<std::string> FindPathIgnoringCase(std::string_view path);

// Files of a folder whose names end in `suffix` (compared ignoring case), in
// name order. Returns bare names.
std::vector<std::string> ListFilesWithSuffix(const std::string& folder, std::string_view suffix);

// The running program's file, from /proc/self/exe.
std::string ExecutablePath();
// The home folder: $HOME, else the user's entry in the password database;
// with a trailing '/'.
std::string UserHome();
// $XDG_CONFIG_HOME, else the home folder's .config; with a trailing '/'.
std::string UserConfigHome();
// $XDG_DATA_HOME, else the home folder's .local/share; with a trailing '/'.
std::string UserDataHome();
// Value of an environment variable, nullopt when unset.
std::optional<std::string> GetEnv(const char* name);

}  // namespace plat
