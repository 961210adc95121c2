//bootloader code
// The bootloader sits at the start of program memory; the application
// follows it.
#define LOADER_END        0x7F
#define APPLICATION_START 0x80
// Words the serial bootloader takes.
#define LOADER_SIZE       0x80
