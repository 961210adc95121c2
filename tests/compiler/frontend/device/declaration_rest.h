#pragma once
// The rest of a declaration, shared by the test parsers that read
// declarations the way the compiler's top-level loop does.
#include <cstdint>

#include "frontend/kx_ids.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_read.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_tokens.h"

namespace decl_test {

// Once the storage words are read: the type, then the declarators; a tag
// declared alone ("struct s {...};") declares nothing more. A bad
// declaration is reported and `skip` passes the rest of its statement.
inline void DeclareAfterStorageWords(uint32_t attributes, bool is_typedef, void (*skip)()) {
  using namespace lusk;
  uint8_t status = STATUS_NO_ERROR;
  bool tag_body = false, is_char = false;
  const TYPE_CODE type = PARSE_TYPE_SPECIFIER(status, is_typedef, tag_body, is_char);
  if (status == STATUS_NO_ERROR && tag_body && CURRENT_TOKEN() == kOpSemicolon) {
    uint8_t code;
    uint32_t value;
    ADVANCE_TOKEN(code, value, status);
    return;
  }
  uint32_t offset = 0;
  if (status == STATUS_NO_ERROR)
    DECLARE_VARIABLE(attributes | (is_char ? Attr(kAttrChar) : 0), type, status, is_typedef, 0, kNoName, offset,
                     kCtxVariable);
  if (status != STATUS_NO_ERROR) {
    REPORT_DIAGNOSTIC(status, kPosToken);
    skip();
  }
}

}  // namespace decl_test
