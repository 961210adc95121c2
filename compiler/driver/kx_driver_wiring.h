#pragma once
// Joins the compiler's parts: every part installs its hooks into the parts
// it serves. Called once by the library's COMPILE before the first compile;
// calling it again does nothing. It is the one place that calls the
// installers; the compile itself installs nothing.
//
// The hook tables, each a `FooLinks` struct with the accessor `FooHooks()`
// and `ResetFooLinks()` in the header named, and the files that fill them:
//   FrontEndLinks         frontend/kx_read_links.h        frontend/kx_chips.cpp, kx_chips_device.cpp,
//                                                         kx_read_image_other.cpp, expr/kx_expr.cpp,
//                                                         backend/kx_ins_image.cpp, driver/kx_driver_asm.cpp
//   DeviceDirectiveLinks  frontend/kx_chips_links.h       backend/kx_prc_rom.cpp, kx_ins_image.cpp
//   ImageDirectiveLinks   frontend/kx_read_image.h        backend/kx_prc_rom.cpp, kx_ins_image.cpp
//   OtherDirectiveLinks   frontend/kx_read_image_other.h  driver/kx_driver_wiring.cpp
//   ImportLinks           frontend/kx_read_image_export.h driver/kx_driver_wiring.cpp
//   DeclarationLinks      frontend/kx_ids_links.h         expr/kx_expr.cpp,
//                                                         optimize/kx_const_prop.cpp,
//                                                         backend/kx_prc_generated.cpp, kx_place_inits.cpp,
//                                                         driver/kx_driver_wiring.cpp
//   SymbolRecordLinks     frontend/kx_ids_records.h       backend/kx_prc_generated.cpp
//   RamAllocationLinks    frontend/kx_ids_ram.h           driver/kx_driver_steps.cpp
//   StartupLinks          frontend/kx_ids_init.h          driver/kx_driver_steps.cpp
//   InitializerLinks      frontend/kx_ids_inits.h         expr/kx_expr.cpp, backend/kx_place_inits.cpp
//   KnownValueLinks       optimize/kx_const_prop.h        expr/kx_expr.cpp
//   ExpressionLinks       expr/kx_expr_links.h            backend/kx_prc_expr.cpp
//   CallLinks             frontend/kx_func_links.h        backend/kx_prc_expr.cpp, driver/kx_driver_wiring.cpp
//   GeneratorLinks        gen/kx_gen_links.h              expr/kx_expr.cpp, driver/kx_driver_wiring.cpp
//   CodegenLinks          backend/kx_cg_links.h           driver/kx_driver_target.cpp, backend/kx_prc_alloc.cpp
//                                                         (settings only, no hook)
namespace lusk {

void WireCompilerParts();

// The topics of the wiring (kx_driver_target.cpp, kx_driver_steps.cpp).
// The code generator's view of the current part; filled again before the
// link steps that generate code, when the part and its scratch area are final.
// The save bytes are the ROM placement's, which sets them per compilation.
void FillCodegenDevice();
// What the link steps need of each other.
void WireLinkSteps();

}  // namespace lusk
