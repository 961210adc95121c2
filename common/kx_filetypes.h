#pragma once
// The suite's file types and their associations. The registry stand-in
// keeps the values the suite has always written (the file types under the
// user's classes, the extension keys); the desktop reads the XDG form: one
// desktop entry per file type in $XDG_DATA_HOME/applications, a
// shared-mime-info package for the extensions the shared database does not
// know, and each MIME type's default application in
// $XDG_CONFIG_HOME/mimeapps.list.
#include <string>
#include <string_view>

namespace kx {

constexpr char kSourceFileType[] = "Vix.CSource";
constexpr char kOutputFileType[] = "Vix.COutput";
constexpr char kObjectFileType[] = "Vix.OFile";

// Creates the three file types (registry values, desktop entries, the MIME
// package). False with `error` set when something could not be written.
bool RegisterFileTypes(std::string& error);

// Makes `fileType` the default for files ending "." + `extension`; the
// default it replaces is kept as "OldAssociation" and stays second in line.
bool SetFileAssociation(std::string_view extension, std::string_view fileType, std::string& error);

// Creates the projects folder with its parents.
bool CreateProjectsFolder(const std::string& folder, std::string& error);

// True when the file types were registered for this user.
bool HasFileTypes();

// The MIME type of an extension: the shared database's type where it has
// one (text/x-csrc for C), else the suite's own; "" for an extension the
// suite has no type for.
std::string MimeTypeOfExtension(std::string_view extension);
// The desktop entry of a file type ("vix-csource.desktop"), "" when unknown.
std::string DesktopEntryName(std::string_view fileType);
// Where the entries and the MIME package go.
std::string DesktopEntryPath(std::string_view fileType);
std::string MimePackagePath();
std::string MimeAppsListPath();

// An Exec value that starts `program` with one file (%f), quoted as the
// desktop-file readers expect.
std::string DesktopExecLine(const std::string& program);

}  // namespace kx
