#pragma once
// A simulated unit with a part on its socket, driven through the driver's
// exports as a host does: programs built with gpasm and gplink, downloads
// and uploads, and srec_cmp comparing files with the simulated memories.
#include <map>
#include <memory>
#include <string>

#include "dbg_api.h"
#include "fixture.h"
#include "temp_dir.h"

namespace dbgtest {

struct Program {
  const char* part;
  const char* body;  // gpasm source after the processor line
  bool forced;       // a 12-bit part: no device id, forced by name
};

class FamilyTest : public DriverTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  void Start(const Program& p, debugunit::UnitSettings settings = {});
  // Start on a fresh bench, with the driver's port and chip objects gone.
  void Restart(const Program& p);
  // The program's HEX file, then its COFF file, each downloaded on a fresh
  // session: the simulated memories and the upload hold the HEX file.
  void ExpectBothFilesReachTheTarget(const Program& p);
  // gpasm's HEX file (its ';' lines dropped) and gplink's COFF file of
  // the program, as `name`.hex and `name`.cof.
  void Build(const Program& p, const std::string& name);
  // The part on the socket with the program downloaded from its HEX file.
  void StartProgrammed(const Program& p);
  bool Download(const std::string& path, Err& err, TProgressCallback progress = nullptr);
  bool Upload(const std::string& path, Err& err);
  // srec_cmp: the file's bytes are in `other` at the same addresses
  // (srec_cmp's account of a difference goes to the test's output).
  ::testing::AssertionResult Within(const std::string& file, const std::string& other);
  // The simulated part's memories as a HEX file.
  std::string TargetHex();
  uint32_t TargetWord(uint32_t address);
  // The data bytes of a HEX file by their address.
  static std::map<uint32_t, uint8_t> HexBytes(const std::string& hexFile);
  // The sum, modulo 65536, of the little-endian words at the even byte
  // addresses of a HEX file, those from `skipFrom` up to `skipTo` left out.
  static uint16_t WordSum(const std::string& hexFile, uint32_t skipFrom = 0, uint32_t skipTo = 0);

  testsupport::TempDir dir;
  std::shared_ptr<debugunit::Unit> unit;
};

}  // namespace dbgtest
