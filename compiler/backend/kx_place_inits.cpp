/*
 * Installs back-end functions in the hook tables through which declarations and initializers reach
 * them. Lambdas stand where a hook needs a step or a signature of its own.
 */
#include "frontend/kx_ids_init.h"

#include "backend/kx_ins_image.h"
#include "backend/kx_prc.h"
#include "backend/kx_prc_generated.h"
#include "backend/kx_prc_rom.h"
#include "frontend/kx_ids_inits.h"
#include "frontend/kx_ids_links.h"

namespace lusk {

void InstallInitializers() {
  DeclarationHooks().parse_initializer = PARSE_INITIALIZER;
  DeclarationHooks().gen_variable_init = [](uint16_t entry, const std::vector<uint8_t>& bytes) {
    // GEN_VARIABLE_INIT_HERE is given only the entry, so the bytes travel through this shared
    // image, cleared first so that no cells of an earlier variable stay in front.
    std::vector<INIT_CELL>& image = INIT_IMAGE();
    image.clear();
    for (uint8_t byte : bytes) image.push_back(INIT_CELL{byte, 0, 0});
    GEN_VARIABLE_INIT_HERE(entry);
  };
  DeclarationHooks().allocate_rom_block = ALLOCATE_ROM_BLOCK;
  InitializerLinks& links = InitializerHooks();
  links.define_generated_function = DEFINE_GENERATED_FUNCTION;
  // Under #org DEFAULT the function table attaches every new function itself.
  links.attach_to_open_segment = [](uint16_t function_entry) {
    if (!ROM_SEGMENTS().org_default) ATTACH_FUNCTION_TO_SEGMENT(FIND_FUNCTION_RECORD(function_entry), false);
  };
  links.rom_data_put = ROM_DATA_PUT;
  links.function_address = [](uint16_t function_entry) {
    // The hook returns the address alone, so the code size is dropped.
    uint16_t size = 0;
    return FUNCTION_ADDRESS_BY_SYMBOL(function_entry, size);
  };
  links.const_table_data_address = CONST_TABLE_DATA_ADDRESS;
  links.const_table_element = [](uint16_t entry, uint32_t n) { return CONST_TABLE_ELEMENT(entry, n); };
}

}  // namespace lusk
