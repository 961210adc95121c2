// vixcoff FILE: prints the dump of a COFF debug file. Errors go to standard
// output too, so that the viewer that shows the output shows them.
#include <exception>
#include <iostream>

#include "coff_dump.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cout << "Usage: vixcoff FILE\n";
    return 2;
  }
  try {
    coff::TCoff file;
    file.LoadFile(argv[1]);
    file.DumpHeaders(std::cout);
  } catch (const std::exception& e) {
    std::cout << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
