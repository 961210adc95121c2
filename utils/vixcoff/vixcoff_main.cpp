// vixcoff FILE: prints the dump of a COFF debug file. Errors go to standard
// output too, so that the viewer that shows the output shows them.
#include <exception>
#include <iostream>

#include "coff_dump.h"
#include "kx_chipr.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cout << "Usage: vixcoff FILE\n";
    return 2;
  }
  try {
    coff::TCoff file;
    // The part of the file is looked up in the database: a damaged one is
    // refused, a missing one leaves the part unnamed.
    const std::string database = kx::DEVICE_DATABASE_PATH();
    if (plat::FileExists(database)) {
      const std::string problem = kx::DeviceDatabaseProblem(database);
      if (!problem.empty()) {
        std::cout << problem << "\n";
        return 1;
      }
    }
    file.LoadFile(argv[1]);
    file.DumpHeaders(std::cout);
    // The dump shows what it could read; a damaged file still fails.
    if (file.WrongReferences() != 0) {
      std::cout << argv[1] << ": " << file.WrongReferences() << " names refer outside the string table\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cout << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
