/*
 * Loads firmware through a command interface. Both loaders leave the writing to the chip's
 * ProgramChip and surround it with their own commands: the master loader resets the unit before
 * and starts the firmware after, the slave loader brings the chosen slaves into their boot loader
 * and releases them afterwards. The slave chip collects its blocks in AddMemoryRecord, and its
 * Program writes them and then verifies them in a second pass.
 */
#include "tovlar_boot.h"

#include <cmath>

#include "icd_errors.h"
#include "icd_frame.h"

namespace icd {

void TPicMasterBootLoader::Program(TFPIC& chip, TProgressCallback progress, bool bootloaderImage) {
  cmd_.Reset();
  cmd_.SendAck();
  chip.SplitMemoryBlocks(64);
  chip.TranslateAddresses();
  chip.ProgramChip(progress, !bootloaderImage, true, true);
  cmd_.StartFirmware();
}

void TpicSlaveBootLoader::Program(TFPIC& chip, TProgressCallback progress, bool) {
  // The chip gets its interface and slave byte before ProgramChip, as Cmd() raises without an
  // interface. It keeps a plain pointer to cmd_, which must stay alive while the chip is used.
  if (auto* cmdChip = dynamic_cast<TicdCmdChip*>(&chip)) cmdChip->SetCommandInterface(&cmd_);
  if (auto* slaveChip = dynamic_cast<TpicSlaveBootLoaderChip*>(&chip)) slaveChip->SetSlaveByte(slaves_);
  // The master lets go of the slaves' boot loader around the reload.
  auto releaseSlaves = [&] {
    cmd_.SelectBootSlave(255);
    WaitWithMessages(100);
    cmd_.SelectBootSlave(0);
    WaitWithMessages(100);
    cmd_.PrepareSlave(slaves_);
  };
  releaseSlaves();
  WaitWithMessages(100);
  cmd_.RequestInfo();
  cmd_.SelectBootSlave(slaves_);
  WaitWithMessages(100);
  cmd_.StartSlaveBootLoader(slaves_);
  cmd_.SetSlot(0, slaves_);
  chip.ProgramChip(progress, false, true, true);
  releaseSlaves();
  cmd_.RequestInfo();
}

TChipCmdInterfaceBase& TicdCmdChip::Cmd() {
  if (!cmd_) Raise<EICDException>("The firmware image has no slot device to go to");
  return *cmd_;
}

bool TpicSlaveBootLoaderChip::AddMemoryRecord(const memdata& block) {
  const uint32_t limit = pic18_ ? 0xF00000 : 0x4200, config = pic18_ ? 0x300000 : 0x400E;
  // Looks at the start address alone. A dropped block still returns true, so the caller sees no
  // error.
  if (block.address < limit && block.address != config) programImage.push_back({block.address, block.data});
  return true;
}

bool TpicSlaveBootLoaderChip::VerifyProgramRecord(const memdata& block, memdata& read) {
  bool same = Cmd().VerifyBlock(block, slaves_);
  // VerifyBlock answers just yes or no, so read receives the expected block and not the device's
  // content.
  read = block;
  return same;
}

void TpicSlaveBootLoaderChip::Program(TProgressCallback progress, bool canCancel, bool verifyCanCancel,
                                      int programStart, int programEnd, int, int, bool) {
  SplitMemoryBlocks(64);
  TranslateAddresses();
  // Leaves before step is divided by ProgramBytes().
  if (programImage.empty()) return;
  if (!Report(progress, programStart, canCancel, "Update Firmware"))
    Raise<EICDMemoryWriteFailed>("Canceled by the user");
  TChipCmdInterfaceBase& cmd = Cmd();
  for (const auto& [address, value] : {std::pair<uint32_t, uint8_t>{0x800, 255}, {0x47C0, 255}, {0x8780, 255},
                                       {0xC740, 227}})
    cmd.SetAddressByte(address, value);
  const double step = double(programEnd - programStart) / double(ProgramBytes());
  size_t done = 0;
  // Writing and verifying both run through programStart to programEnd, as done restarts at 0
  // between them. With a range of 0 to 100 and 256 bytes, 64 bytes done make 25.
  auto percent = [&] { return programStart + int(std::lround(step * double(done))); };
  for (const StoredMem& chunk : programImage) {
    memdata block;
    block.address = chunk.address;
    block.data = chunk.data;
    cmd.WriteBlock(block);
    done += chunk.data.size();
    if (!Report(progress, percent(), canCancel, "Update Firmware")) Raise<EICDMemoryWriteFailed>("Canceled by the user");
  }
  size_t differing = 0;
  uint32_t firstDifference = 0;
  done = 0;
  for (const StoredMem& chunk : programImage) {
    memdata block, read;
    block.address = chunk.address;
    block.data = chunk.data;
    if (!VerifyProgramRecord(block, read)) {
      ReportMismatch(block, read, 1);
      if (differing++ == 0) firstDifference = chunk.address;
    }
    done += chunk.data.size();
    // Leaves the loop instead of raising, so that differences found so far are reported ahead of
    // the cancellation. A cancel after the last block leaves done complete and counts as a full
    // verify.
    if (!Report(progress, percent(), verifyCanCancel, "Verify Firmware: " + imageName)) break;
  }
  // A slave whose firmware did not land as written must not pass as updated,
  // nor one whose verify was canceled.
  if (differing)
    RaiseF<EICDMemoryVerifyFailed>("The slave firmware did not verify: %d blocks differ, the first at %.4X",
                                   int(differing), unsigned(firstDifference));
  if (done < ProgramBytes()) RaiseVerifyCanceled(done, ProgramBytes());
}

}  // namespace icd
