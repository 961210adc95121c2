/*
 * Stores the extended symbol and line record functions in the two hook tables, which are handed
 * out by reference, so the front end reaches them through its links. It only assigns, so a
 * repeated call changes nothing.
 */
#include "output/kx_out_install.h"

#include "frontend/kx_ids_links.h"
#include "frontend/kx_read_links.h"
#include "output/kx_out_esym.h"
#include "output/kx_out_lines.h"

namespace lusk {

void InstallOutputFiles() {
  FrontEndLinks& f = FrontEndHooks();
  f.delete_line_record_file = DELETE_LINE_RECORD_FILE;
  f.open_extended_symbols = OPEN_EXTENDED_SYMBOLS;
  f.close_extended_symbols = CLOSE_EXTENDED_SYMBOLS;
  f.extended_symbols_token = ESYM_TOKEN;
  f.record_comment_line = ESYM_COMMENT_LINE;
  f.comment_ended = ESYM_COMMENT_END;
  f.record_define = ESYM_DEFINE;
  DeclarationLinks& decl = DeclarationHooks();
  decl.esym_enabled = ESYM_ENABLED;
  decl.esym_record = ESYM_SYMBOL_RECORD;
  decl.esym_initializer = ESYM_INITIALIZER;
}

}  // namespace lusk
