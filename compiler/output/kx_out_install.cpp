#include "output/kx_out_install.h"

#include <algorithm>

#include "driver/kx_driver_links.h"
#include "driver/kx_driver_services.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_read_links.h"
#include "output/kx_out_lines.h"
#include "output/kx_out_list.h"
#include "output/kx_out_sym.h"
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
  d.rom_usage = [] { return uint8_t(std::min<uint32_t>(ROM_USAGE().percent, 255)); };
  d.ram_usage = [](uint8_t& main_level, uint8_t& worst_case) {
    const RamUsage u = RAM_USAGE();
    main_level = uint8_t(std::min<uint32_t>(u.main_percent, 255));
    worst_case = uint8_t(std::min<uint32_t>(u.worst_percent, 255));
  };
  FrontEndHooks().delete_line_record_file = DELETE_LINE_RECORD_FILE;
}

}  // namespace lusk
