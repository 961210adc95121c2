/*
 * Builds instruction words at compile time by laying operand fields over a base opcode. File, Bit
 * and Lit do the packing and the mnemonics supply the base. Operands are masked to their field
 * without any error, so a full RAM address loses its bank bits and a jump target its page bits;
 * the program itself must set FSR and STATUS first.
 */
#pragma once
// Machine words of the 12-bit core for hand-written test programs
// (f: 5-bit register field, d: 1 = result to the register, 0 = to W).
#include <cstdint>

namespace pic12::op {

constexpr uint16_t W = 0, F = 1;

// d is not masked: a value above 1 would spill into the opcode bits. ADDWF(PCL, F) gives 0x1C0 |
// 0x20 | 2 = 0x1E2.
constexpr uint16_t File(uint16_t base, int f, uint16_t d) { return static_cast<uint16_t>(base | (d << 5) | (f & 0x1F)); }
// The bit number sits in bits 5..7, so BSF(STATUS, PA0) gives 0x500 | 0xA0 | 3 = 0x5A3.
constexpr uint16_t Bit(uint16_t base, int f, int b) { return static_cast<uint16_t>(base | ((b & 7) << 5) | (f & 0x1F)); }
constexpr uint16_t Lit(uint16_t base, int k) { return static_cast<uint16_t>(base | (k & 0xFF)); }

constexpr uint16_t NOP() { return 0x000; }
constexpr uint16_t OPTION() { return 0x002; }
constexpr uint16_t SLEEP() { return 0x003; }
constexpr uint16_t CLRWDT() { return 0x004; }
// Shares its range with the words above: an f of 2, 3 or 4 would encode OPTION, SLEEP or CLRWDT.
constexpr uint16_t TRIS(int f) { return static_cast<uint16_t>(f & 0xF); }
// The destination bit is already part of the base, hence d = 0.
constexpr uint16_t MOVWF(int f) { return File(0x020, f, 0); }
constexpr uint16_t CLRW() { return 0x040; }
constexpr uint16_t CLRF(int f) { return File(0x060, f, 0); }
constexpr uint16_t SUBWF(int f, uint16_t d) { return File(0x080, f, d); }
constexpr uint16_t DECF(int f, uint16_t d) { return File(0x0C0, f, d); }
constexpr uint16_t IORWF(int f, uint16_t d) { return File(0x100, f, d); }
constexpr uint16_t ANDWF(int f, uint16_t d) { return File(0x140, f, d); }
constexpr uint16_t XORWF(int f, uint16_t d) { return File(0x180, f, d); }
constexpr uint16_t ADDWF(int f, uint16_t d) { return File(0x1C0, f, d); }
constexpr uint16_t MOVF(int f, uint16_t d) { return File(0x200, f, d); }
constexpr uint16_t COMF(int f, uint16_t d) { return File(0x240, f, d); }
constexpr uint16_t INCF(int f, uint16_t d) { return File(0x280, f, d); }
constexpr uint16_t DECFSZ(int f, uint16_t d) { return File(0x2C0, f, d); }
constexpr uint16_t RRF(int f, uint16_t d) { return File(0x300, f, d); }
constexpr uint16_t RLF(int f, uint16_t d) { return File(0x340, f, d); }
constexpr uint16_t SWAPF(int f, uint16_t d) { return File(0x380, f, d); }
constexpr uint16_t INCFSZ(int f, uint16_t d) { return File(0x3C0, f, d); }
constexpr uint16_t BCF(int f, int b) { return Bit(0x400, f, b); }
constexpr uint16_t BSF(int f, int b) { return Bit(0x500, f, b); }
constexpr uint16_t BTFSC(int f, int b) { return Bit(0x600, f, b); }
constexpr uint16_t BTFSS(int f, int b) { return Bit(0x700, f, b); }
constexpr uint16_t RETLW(int k) { return Lit(0x800, k); }
// Holds 8 bits of the target, one fewer than GOTO, so subroutines must start in the lower half of
// a page: CALL(0x110) encodes the same word as CALL(0x10).
constexpr uint16_t CALL(int k) { return Lit(0x900, k); }
constexpr uint16_t GOTO(int k) { return static_cast<uint16_t>(0xA00 | (k & 0x1FF)); }
constexpr uint16_t MOVLW(int k) { return Lit(0xC00, k); }
constexpr uint16_t IORLW(int k) { return Lit(0xD00, k); }
constexpr uint16_t ANDLW(int k) { return Lit(0xE00, k); }
constexpr uint16_t XORLW(int k) { return Lit(0xF00, k); }

// Register addresses and STATUS bits shared by every part.
constexpr int INDF = 0, TMR0 = 1, PCL = 2, STATUS = 3, FSR = 4;
constexpr int C = 0, DC = 1, Z = 2, PA0 = 5, PA1 = 6;

}  // namespace pic12::op
