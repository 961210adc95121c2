/*
 * Turns a driver exception into one trace line: class name, then message.
 */
#include "icd_errors.h"

#include "icd_trace.h"

namespace icd {

void ReportErrorEvent(const EICDException& e) {
  LogLine(std::string("Error Event: ") + e.ClassName() + " " + e.Message());
}

}  // namespace icd
