//bootloader code
// The bootloader sits at the end of program memory, below the
// calibration word; the application starts at address 0 as usual.
#define LOADER_END   (getenv("PROGRAM_MEMORY")-2)
#define LOADER_START (LOADER_END-LOADER_SIZE+1)
// Words the serial bootloader takes.
#define LOADER_SIZE       0x80
