/*
 * Logs raised driver exceptions and raises the one for a canceled verify, with the compared and
 * total byte counts in its message.
 */
#include "icd_errors.h"

#include "icd_trace.h"

namespace icd {

void ReportErrorEvent(const EICDException& e) {
  LogLine(std::string("Error Event: ") + e.ClassName() + " " + e.Message());
}

}  // namespace icd

namespace icd {

void RaiseVerifyCanceled(unsigned long long done, unsigned long long total) {
  RaiseF<EICDVerifyCanceled>("Canceled by the user during the verify: %llu of %llu bytes were compared", done, total);
}

}  // namespace icd
