#pragma once
// The driver's exception family. Every failure of the link, the command
// layer and the readers travels as one of these; the exports turn them into
// their error text and never let one leave the library.
#include <cstdio>
#include <stdexcept>
#include <string>

namespace icd {

class EICDException : public std::exception {
 public:
  explicit EICDException(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  // Puts a layer's context in front of the message.
  void Prefix(const std::string& text) { message_ = text + message_; }
  virtual const char* ClassName() const { return "EICDException"; }

 private:
  std::string message_;
};

#define ICD_EXCEPTION(Name, Parent)                              \
  class Name : public Parent {                                   \
   public:                                                       \
    using Parent::Parent;                                        \
    const char* ClassName() const override { return #Name; }     \
  };

ICD_EXCEPTION(EBadHexFile, EICDException)
ICD_EXCEPTION(EmireloException, EICDException)
ICD_EXCEPTION(EmireloDriversNotFound, EmireloException)
ICD_EXCEPTION(EICDVixLinkLevel, EICDException)
ICD_EXCEPTION(EICDVixNoAck, EICDVixLinkLevel)
ICD_EXCEPTION(EICDVixNoRsp, EICDVixLinkLevel)
ICD_EXCEPTION(EICDVixBadCommand, EICDException)
ICD_EXCEPTION(EICDVixDifferentCommand, EICDException)
ICD_EXCEPTION(EICDVixBadRsp, EICDException)
ICD_EXCEPTION(EICDVixFirmwareNeedsReloading, EICDException)
ICD_EXCEPTION(ESlaveFirmFirmwareNeedsReloading, EICDVixFirmwareNeedsReloading)
ICD_EXCEPTION(EICDVixNewFirmwareNeedsReloading, EICDException)
ICD_EXCEPTION(EICDVixInvalidCheckSum, EICDException)
ICD_EXCEPTION(EICDVixRS232LinkFailed, EICDException)
ICD_EXCEPTION(EICDMCLinkLevel, EICDException)
ICD_EXCEPTION(EICDMCNoRsp, EICDMCLinkLevel)
ICD_EXCEPTION(EICDMCBadCommand, EICDException)
ICD_EXCEPTION(EICDCannotChangeBaudRate, EICDException)
ICD_EXCEPTION(EICDInvalidBaudRate, EICDException)
ICD_EXCEPTION(EICDnoresponse, EICDException)
ICD_EXCEPTION(EICDMemoryVerifyFailed, EICDException)
// The host canceled a verify: what was written is not known to hold.
ICD_EXCEPTION(EICDVerifyCanceled, EICDMemoryVerifyFailed)
ICD_EXCEPTION(EICDMemoryWriteFailed, EICDException)
ICD_EXCEPTION(EICDMemoryReadFailed, EICDException)
ICD_EXCEPTION(EICDDebuggerException, EICDException)
ICD_EXCEPTION(EICDDebugNotHalted, EICDDebuggerException)
ICD_EXCEPTION(EICDDebugNotReset, EICDDebuggerException)
ICD_EXCEPTION(EByteStructureException, EICDException)
ICD_EXCEPTION(EBSStructEmpty, EByteStructureException)
ICD_EXCEPTION(EGangSlaveFailed, EICDException)

#undef ICD_EXCEPTION

// Writes the "Error Event: " line of a raised exception to the log.
void ReportErrorEvent(const EICDException& e);

// printf-style formatting; the driver's texts use %X, %.2X, %.4X, %d, %s.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// Raises an exception of class E, reporting it as an error event first.
template <typename E>
[[noreturn]] void Raise(std::string message) {
  E e(std::move(message));
  ReportErrorEvent(e);
  throw e;
}

// The formatted constructor.
template <typename E, typename... Args>
[[noreturn]] void RaiseF(const char* format, Args... args) {
  Raise<E>(Format(format, args...));
}

// The host canceled a verify after `done` of `total` bytes were compared.
[[noreturn]] void RaiseVerifyCanceled(unsigned long long done, unsigned long long total);

}  // namespace icd
