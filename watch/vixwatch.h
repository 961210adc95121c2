#pragma once
// The exports of dll/vixwatch.so: debug information of one compiled program
// (COD or COFF), line, function and symbol queries, call-stack texts and C
// watch expressions evaluated against target RAM that the caller supplies.
// Sizes and addresses documented as 16-bit use the low 16 bits of their
// 32-bit argument. Every text answer is cut to the caller's capacity.
#include <cstdint>

#include "platform/export.h"

// Sets *data to the target byte at address and returns true, or returns
// false when it is not available; count is always 1.
typedef bool (*TReadRamCallback)(void* userData, uint16_t address, uint16_t count, uint8_t** data);

SUITE_EXPORT uint16_t VIXWATCH_LOAD_COFF(const char* fileName);
SUITE_EXPORT uint16_t VIXWATCH_LOAD_COD(uint32_t minVersion, const char* fileName);
// dest holds 255 characters and the terminating zero.
SUITE_EXPORT uint16_t VIXWATCH_GET_FILENAME(uint32_t index, char* dest);
SUITE_EXPORT uint16_t VIXWATCH_GET_SYMBOL_LIST(uint32_t fileNo, uint32_t lineNo, uint32_t flags, char* buffer,
                                               uint32_t size);
SUITE_EXPORT uint16_t VIXWATCH_EVALUATE(uint32_t fileNo, uint32_t lineNo, const char* expr, char* output,
                                        uint32_t outputSize, uint32_t flags, uint8_t* ram, uint32_t ramSize);
SUITE_EXPORT uint16_t VIXWATCH_EVALUATE2(uint32_t fileNo, uint32_t lineNo, const char* expr, char* output,
                                         uint32_t outputSize, uint32_t flags, TReadRamCallback readRam,
                                         void* userData);
SUITE_EXPORT uint16_t VIXWATCH_ADD_DEFINE(const char* name, const char* value, char* out);
SUITE_EXPORT uint16_t VIXWATCH_INTERPRET_STACK(uint32_t codeAddress, uint32_t count, const uint32_t* stack,
                                               char* output, uint32_t outputSize, uint8_t* ram, uint32_t ramSize);
SUITE_EXPORT uint16_t VIXWATCH_INTERPRET_STACK2(uint32_t codeAddress, uint32_t count, const uint32_t* stack,
                                                char* output, uint32_t outputSize, TReadRamCallback readRam,
                                                void* userData);
// name holds 255 characters and the zero; info at least 40 bytes.
SUITE_EXPORT uint16_t VIXWATCH_FIND_FUNCTION(uint32_t address, uint32_t* endAddress, char* name, char* info);
SUITE_EXPORT uint16_t VIXWATCH_FIND_LINE(uint32_t kind, uint32_t* fileNo, uint32_t* lineNo, uint32_t* listLine,
                                         uint32_t* address, uint8_t* exact);
SUITE_EXPORT uint16_t VIXWATCH_DEBUGGER_IO(uint32_t* locationA, uint32_t* locationB);
SUITE_EXPORT uint16_t VIXWATCH_GET_FUNCTION_ADDR(const char* name, uint32_t* address);
SUITE_EXPORT uint16_t VIXWATCH_GET_FUNCTION_PARAMETERS(const char* name, char* buffer, uint32_t size);
SUITE_EXPORT uint16_t VIXWATCH_GET_FUNCTION_RETURNTYPE(const char* name, uint32_t reserved);
