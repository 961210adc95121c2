/*
 * Handles path text and asks the file system about it. System errors come back as false, nullopt,
 * empty results or a fallback path, not as exceptions. The lookup that ignores case first brings
 * the path to '/' form, then walks it component by component and reads a folder only where the
 * exact name is missing. The per-user folders come from environment variables when these hold
 * absolute paths, and are otherwise built on the home folder.
 */
#include "paths.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "text.h"

namespace fs = std::filesystem;

namespace plat {

static bool IsDriveAt0(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

std::string ToInternalPath(std::string_view path) {
  // Only the letter and colon go, so "C:\a" becomes "/a" but "C:a" becomes the relative "a".
  if (IsDriveAt0(path)) path.remove_prefix(2);
  std::string r(path);
  std::replace(r.begin(), r.end(), '\\', '/');
  return r;
}

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path[0] == '/'; }

bool HasRootPart(std::string_view path) {
  return IsDriveAt0(path) || (!path.empty() && (path[0] == '/' || path[0] == '\\'));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  // Without a folder the name is returned untouched, leading separator included; otherwise that
  // separator is dropped, so "a/" and "/b" give "a/b".
  if (folder.empty()) return std::string(name);
  std::string r(folder);
  while (!name.empty() && (name[0] == '/' || name[0] == '\\')) name.remove_prefix(1);
  if (r.back() != '/' && r.back() != '\\') r += '/';
  r += name;
  return r;
}

std::string WithTrailingSlash(std::string_view folder) {
  std::string r(folder);
  if (!r.empty() && r.back() != '/') r += '/';
  return r;
}

std::string WithoutTrailingSlash(std::string_view folder) {
  std::string r(folder);
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}

std::string FolderOf(std::string_view path) {
  size_t p = path.find_last_of("/\\");
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string NameOf(std::string_view path) {
  size_t p = path.find_last_of("/\\");
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

bool FileExists(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts and a dangling link does not.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::optional<double> FileModificationTime(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
}

bool CreateDirectories(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // create_directories also returns false for a folder that was already there, so the outcome is
  // judged by whether the folder exists now.
  return DirectoryExists(path);
}

std::string FullPath(std::string_view path) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(std::string(path)), ec);
  if (ec) p = fs::path(std::string(path));
  std::string r = p.lexically_normal().string();
  // Keep a trailing separator when the caller gave one ("dir/." is not kept).
  if (r.size() > 1 && r.back() == '/' && (path.empty() || path.back() != '/')) r.pop_back();
  return r;
}

std::string RelativePath(std::string_view path, std::string_view folder) {
  fs::path full = FullPath(path);
  fs::path base = FullPath(WithoutTrailingSlash(folder.empty() ? "." : folder));
  fs::path rel = full.lexically_relative(base);
  // "/p/a/x.txt" against "/p/b/" gives "../a/x.txt"; the full path is returned when no relative
  // form can be made.
  return rel.empty() ? full.string() : rel.string();
}

std::string CurrentDirectory() {
  std::error_code ec;
  return fs::current_path(ec).string();
}

bool SetCurrentDirectory(const std::string& folder) { return ::chdir(folder.c_str()) == 0; }

static std::optional<std::string> FindEntryIgnoringCase(const std::string& folder, const std::string& name) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d)) {
    // When several entries differ only in case, the first one readdir delivers wins, and that
    // order is not defined.
    if (EqualsIgnoreCase(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

std::optional<std::string> FindPathIgnoringCase(std::string_view path) {
  std::string p = ToInternalPath(path);
  if (p.empty()) return std::nullopt;
  if (PathExists(p)) return p;
  // Holds the part matched so far, ending in '/' while more follows; it starts empty for a
  // relative path, which means the current folder.
  std::string result = IsAbsolutePath(p) ? "/" : "";
  size_t pos = IsAbsolutePath(p) ? 1 : 0;
  while (pos <= p.size()) {
    size_t next = p.find('/', pos);
    if (next == std::string::npos) next = p.size();
    std::string comp = p.substr(pos, next - pos);
    pos = next + 1;
    if (comp.empty()) continue;
    std::string candidate = result + comp;
    // An exact name is preferred at each level, and "." and ".." pass through unsearched.
    if (comp != "." && comp != ".." && !PathExists(candidate)) {
      auto match = FindEntryIgnoringCase(result.empty() ? "." : result, comp);
      if (!match) return std::nullopt;
      // For "/data/README.TXT" where only "/data/readme.txt" exists, "/data" is kept as given and
      // the folder search then supplies "readme.txt".
      candidate = result + *match;
    }
    result = candidate;
    // pos goes past the end only after a last component with no slash behind it, so a trailing '/'
    // in the input is kept.
    if (pos <= p.size()) result += '/';
  }
  // "." and ".." were not checked on the way, so the finished path is tested once more.
  if (!PathExists(result)) return std::nullopt;
  return result;
}

std::vector<std::string> ListFilesWithSuffix(const std::string& folder, std::string_view suffix) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n.size() >= suffix.size() && EqualsIgnoreCase(std::string_view(n).substr(n.size() - suffix.size()), suffix) &&
        FileExists(JoinPath(folder, n)))
      names.push_back(n);
  }
  ::closedir(d);
  // readdir has no useful order. The sort compares bytes, so "B" comes before "a".
  std::sort(names.begin(), names.end());
  return names;
}

std::string ExecutablePath() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::optional<std::string> GetEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string UserHome() {
  if (auto home = GetEnv("HOME"); home && IsAbsolutePath(*home)) return WithTrailingSlash(*home);
  const passwd* entry = ::getpwuid(::getuid());
  // getpwuid's entry lies in storage that a later call may overwrite, so the folder is returned as
  // a copy.
  if (entry && entry->pw_dir && IsAbsolutePath(entry->pw_dir)) return WithTrailingSlash(entry->pw_dir);
  return "/";
}

// An XDG base folder: the variable when it holds an absolute path, else the
// default below the home folder.
static std::string XdgHome(const char* variable, std::string_view fallback) {
  if (auto x = GetEnv(variable); x && IsAbsolutePath(*x)) return WithTrailingSlash(*x);
  return WithTrailingSlash(UserHome() + std::string(fallback));
}

std::string UserConfigHome() { return XdgHome("XDG_CONFIG_HOME", ".config"); }
std::string UserDataHome() { return XdgHome("XDG_DATA_HOME", ".local/share"); }

}  // namespace plat
