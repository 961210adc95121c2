#include <main.h>

//USE_BOOTLOADER
// The application's reset entry follows the bootloader.
#build(reset=APPLICATION_START)
// Keep the bootloader's area free.
#org 0, LOADER_END {}
void main()
{
   // TODO: USER CODE!!
}
