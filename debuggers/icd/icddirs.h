#pragma once
// The folders and files only the control program has.
#include <string>

namespace icd {

// The driver library `name` (without extension, any case): the dll folder
// + name + ".so"; with the "debug" folder of directories.ini set, that
// folder + name + "/" + name + ".so". The name is lower-cased, and each
// part of the path is matched ignoring case when it is not found as given.
std::string DriverLibraryPath(const std::string& name);

// "error.txt" in the per-user data folder (which may not exist yet).
std::string ErrorFileName();

}  // namespace icd
