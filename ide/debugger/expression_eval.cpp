#include "expression_eval.h"

#include <cstring>
#include <vector>

#include "ram_image.h"
#include "watch_proxy.h"

namespace dbg {

EvaluationResult EvaluateExpression(IEvaluationScope& scope, const std::string& expression, size_t bufferSize) {
  EvaluationResult result;
  TWatchProxy* watch = scope.Watch();
  if (!watch || bufferSize == 0) return result;
  // Zeroed, and one byte more than the library is told of, so that a
  // result it did not write or did not end is still a text.
  std::vector<char> buffer(bufferSize + 1, '\0');
  result.status = watch->VIXWATCH_EVALUATE2(uint16_t(scope.CurrentFile()), uint16_t(scope.CurrentLine()),
                                            expression.c_str(), buffer.data(), uint32_t(bufferSize), 0,
                                            &TRamImage::ReadMemoryForWatch, &scope.Ram());
  result.text.assign(buffer.data(), strnlen(buffer.data(), bufferSize));
  return result;
}

}  // namespace dbg
