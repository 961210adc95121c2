#pragma once
// Peripheral registers and pins of the current part, decoded from the small
// variant numbers of its record through fixed descriptor lists.
#include <cstdint>
#include <string>

namespace lusk {

// The descriptor list of a record field ("ADC Regs", "Clock Select", "Pins
// Select", "CCP Regs", "SSP Pins", "Voltage Ref", "Flash access"); empty
// for any other label.
const std::string& DESCRIPTOR_LIST(const std::string& label);

// Entry n (0-based) of a "|" list; `text` is left unchanged when the list
// has fewer entries.
void VARIANT_TEXT(unsigned n, const std::string& list, std::string& text);
// Item k (0-based, "," separated); "0" when absent.
void VARIANT_ITEM(unsigned k, const std::string& entry, std::string& text);
uint64_t BIT_SPEC_MASK(const std::string& entry, const std::string& order, bool active_low_only);

uint16_t ADC_REGISTER(char letter);
uint16_t ADC_CONTROL0_REG();
uint16_t ADC_CONTROL1_REG();
uint16_t ADC_CONTROL2_REG();
uint16_t ADC_RESULT_LOW_REG();
uint16_t ADC_RESULT_HIGH_REG();
uint16_t ADC_GO_DONE_BIT();
uint8_t ADC_CHANNEL_LSB();
uint16_t ADC_RESULT_FORMAT_BIT();
uint64_t ADC_CLOCK_BITS(std::string& letters);
uint64_t ADC_PORT_BITS(std::string& letters, bool& flag);
uint32_t ADC_PORT_INVERTED_BITS();
uint16_t CCP_REGISTER(unsigned unit);
uint16_t SSP_PIN(unsigned unit, char pin);
uint16_t TIMER_REGISTER(unsigned timer, char part);
inline uint16_t PERIPHERAL_REGISTER(unsigned) { return 0; }
inline uint16_t LCD_REGISTER(unsigned) { return 0; }
uint16_t VREF_REGISTER();
void DEVICE_VREF_TEXT(std::string& text);
uint16_t FLASH_WRITE_SIZE();
uint16_t FLASH_ERASE_SIZE();
uint8_t UART_COUNT();
uint16_t UART_PIN(unsigned unit, char which);
bool IS_HARDWARE_UART_PINS(uint16_t transmit, uint16_t receive);
uint8_t IC_OC_COUNT(char which);
uint8_t IC_OC_PIN(unsigned unit, char which);

}  // namespace lusk
