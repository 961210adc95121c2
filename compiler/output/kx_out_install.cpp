#include "output/kx_out_install.h"

#include <algorithm>

#include "driver/kx_driver_links.h"
#include "driver/kx_driver_services.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_read_links.h"
#include "frontend/kx_ids_links.h"
#include "output/kx_out_debug.h"
#include "output/kx_out_esym.h"
#include "output/kx_out_lines.h"
#include "output/kx_out_list.h"
#include "output/kx_out_project.h"
#include "output/kx_out_sym.h"
#include "output/kx_out_tree.h"
#include "output/kx_out_usage.h"

namespace lusk {

void InstallOutputFiles() {
  DriverLinks& d = DriverHooks();
  d.write_symbol_file = WRITE_SYMBOL_FILE;
  d.write_unit_symbol_file = WRITE_UNIT_SYMBOL_FILE;
  d.write_list_file = [](const std::string& path, const std::string& symbol_path, uint8_t format) {
    std::string version, family;
    COMPILER_VERSION(version);
    FAMILY_NAME(COMPILER_FAMILY(), family);
    WRITE_LIST_FILE(path, symbol_path, format, version, family);
  };
  d.write_debug_file = [](const std::string& base, const std::string& extension, uint8_t type) {
    WRITE_DEBUG_FILE(base, extension, type);
  };
  d.write_project_file = [](const std::string& project, const std::string& extension, uint8_t) {
    WRITE_PROJECT_FILE(project, extension);
  };
  d.write_tree_or_statistics = [](const std::string& requested, uint8_t&) { WRITE_TREE_OR_STATISTICS(requested); };
  d.rom_usage = [] { return uint8_t(std::min<uint32_t>(ROM_USAGE().percent, 255)); };
  d.ram_usage = [](uint8_t& main_level, uint8_t& worst_case) {
    const RamUsage u = RAM_USAGE();
    main_level = uint8_t(std::min<uint32_t>(u.main_percent, 255));
    worst_case = uint8_t(std::min<uint32_t>(u.worst_percent, 255));
  };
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
  decl.esym_function = ESYM_SET_FUNCTION_NAME;
}

}  // namespace lusk
