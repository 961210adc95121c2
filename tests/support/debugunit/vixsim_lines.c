/* Modem lines for vixsim's pseudo-terminal. A pseudo-terminal has no DTR,
 * RTS, CTS or DSR: their ioctls fail with ENOTTY. Preloaded into a program
 * (LD_PRELOAD=build/tests/vixsim_lines.so), this library answers those
 * ioctls for a terminal that a vixsim serves, by asking that vixsim over
 * its line socket (the abstract socket "vixsim-lines:" + the terminal's
 * path). Every other ioctl, and every other terminal, goes to the C
 * library unchanged.
 *
 * The request is one operation byte ('G' get, 'S' set, 'B' set bits, 'C'
 * clear bits) and the 32-bit TIOCM_* bits; the answer is the 32-bit line
 * state after the operation (DTR and RTS as set, CTS and DSR as the unit
 * drives them).
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

typedef int (*IoctlFunction)(int, unsigned long, ...);

static int AskUnit(const char* terminal, char operation, int32_t bits, int32_t* state) {
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  struct sockaddr_un address;
  memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  int n = snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "vixsim-lines:%s", terminal);
  socklen_t length = (socklen_t)(offsetof(struct sockaddr_un, sun_path) + 1 + (size_t)n);
  char request[5] = {operation};
  memcpy(request + 1, &bits, 4);
  int ok = connect(s, (struct sockaddr*)&address, length) == 0 && write(s, request, 5) == 5 &&
           read(s, state, 4) == 4;
  close(s);
  return ok ? 0 : -1;
}

__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) {
  static IoctlFunction real;
  if (!real) real = (IoctlFunction)dlsym(RTLD_NEXT, "ioctl");
  va_list list;
  va_start(list, request);
  void* argument = va_arg(list, void*);
  va_end(list);
  int result = real(fd, request, argument);
  if (result == 0 || errno != ENOTTY) return result;
  char operation;
  switch (request) {
    case TIOCMGET: operation = 'G'; break;
    case TIOCMSET: operation = 'S'; break;
    case TIOCMBIS: operation = 'B'; break;
    case TIOCMBIC: operation = 'C'; break;
    default: return result;
  }
  char terminal[128];
  int32_t state = 0, bits = operation == 'G' || !argument ? 0 : *(int*)argument;
  if (ttyname_r(fd, terminal, sizeof terminal) != 0 || AskUnit(terminal, operation, bits, &state) != 0) {
    errno = ENOTTY;
    return -1;
  }
  if (operation == 'G' && argument) *(int*)argument = state;
  return 0;
}
