#include "kx_read_image.h"

#include "kx_chips.h"
#include "kx_read_diag.h"
#include "kx_read_directives.h"
#include "kx_read_macros.h"
#include "kx_read_source.h"
#include "platform/text.h"

namespace lusk {

namespace {

bool wdt_chosen = false;

std::string RestOfLine() {
  std::string line;
  READ_DIRECTIVE_LINE(line, std::string(1, kLineEnd), true);
  return line;
}

void ReportStatus(uint8_t status, int mode) {
  if (status != STATUS_NO_ERROR) REPORT_DIAGNOSTIC(status, mode);
}

// Trims blanks and control characters at both ends.
std::string TrimControls(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && uint8_t(text[a]) <= ' ') ++a;
  while (b > a && uint8_t(text[b - 1]) <= ' ') --b;
  return text.substr(a, b - a);
}

}  // namespace

ImageDirectiveLinks& ImageDirectiveHooks() {
  static ImageDirectiveLinks links;
  return links;
}

bool WDT_FUSE_CHOSEN() { return wdt_chosen; }
void RESET_IMAGE_DIRECTIVES() { wdt_chosen = false; }

void FUSES_DIRECTIVE() {
  std::string list = RestOfLine();
  if (ICD_MODE()) {
    list += ICD_FUSE_LIST();
    if (DEVICE_ICD_NEEDS_NOSTVREN()) list += ",NOSTVREN";
  }
  if (plat::UpperCase(list).find("NOWDT") != std::string::npos) wdt_chosen = true;
  uint8_t status = STATUS_NO_ERROR;
  ImageDirectiveHooks().apply_fuses(list, status);
  ReportStatus(status, kPosReading);
}

void ID_DIRECTIVE() {
  const std::string list = RestOfLine();
  uint8_t status = STATUS_NO_ERROR;
  ImageDirectiveHooks().apply_id(list, status);
  ReportStatus(status, kPosReading);
}

void HEXCOMMENT_DIRECTIVE() {
  const bool trailing = CURRENT_CHAR() == '\\';
  if (trailing) READ_CHAR();
  std::string text = RestOfLine();
  if (trailing) text = "\\" + text;
  ImageDirectiveHooks().add_hex_comment(TrimControls(text));
}

void InstallImageDirectives() {
  SetDirectiveHandler("FUSES", FUSES_DIRECTIVE);
  SetDirectiveHandler("ID", ID_DIRECTIVE);
  SetDirectiveHandler("HEXCOMMENT", HEXCOMMENT_DIRECTIVE);
}

}  // namespace lusk
