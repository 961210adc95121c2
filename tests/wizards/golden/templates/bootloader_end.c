#include <main.h>

//USE_BOOTLOADER
// Keep the bootloader's area free.
#org LOADER_START, LOADER_END {}
void main()
{
   // TODO: USER CODE!!
}
