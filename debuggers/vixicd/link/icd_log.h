#pragma once
// The communication log: every packet that crosses the link decoded into
// readable lines, the link's errors, the driver's exceptions and the USB
// port's trace lines, in "mirelolog.txt" ("caldralog.txt" for the serial
// build) while a host asks for it.
#include <cstdint>
#include <fstream>
#include <string>

#include "icd_trace.h"

namespace icd {

class TDebugLog : public TraceSink {
 public:
  ~TDebugLog() override;
  // Finishes an active log, then truncates the file and writes the header.
  void StartLog(const std::string& path);
  void FinishLog();
  bool Active() const { return active_; }

  void Line(const std::string& text) override;
  void Sent(const std::string& bytes) override;
  void Received(const std::string& bytes) override;

 private:
  void Record(const std::string& content);

  bool active_ = false;
  std::ofstream file_;
  uint64_t startMs_ = 0;
};

// The one log, created on first use; it is the driver's trace sink.
TDebugLog& GetDebugLog();
// Where the exports write the log: the host program's folder when it can
// be written, else the user's data folder.
std::string DefaultLogPath();

// One data record after the elapsed time ("Device: PC" or "Device: ICD", a
// tab and the decoded bytes), without the line break that ends it.
std::string DecodeRecord(const std::string& bytes, bool sent);
// The bodies of DBG_STARTLOG and DBG_FINISHLOG.
bool StartLogBody();
bool FinishLogBody();

// "nn:ss:zzz" of milliseconds (the minutes modulo 60).
std::string ElapsedStamp(uint64_t ms);
// The name of the access mode of command 0x41 ("Unknown access").
std::string AccessModeName(uint8_t mode);

}  // namespace icd
