#pragma once
// The program the end-to-end watch checks debug: its data and statements
// once for the target (int 8 bits, long 16 bits, as the compiler has them)
// and once for g++, which computes here what the watches must show.
#include <cstdint>
#include <cstdio>
#include <string>

namespace e2e {

#define WATCHED_DATA(INT, LONG)            \
  struct inner {                           \
    INT b;                                 \
  };                                       \
  struct outer {                           \
    struct inner a[4];                     \
    INT n;                                 \
  } s;                                     \
  INT buf[4];                              \
  INT* ptr;                                \
  LONG wide;
#define WATCHED_STATEMENTS                 \
  for (i = 0; i < 4; i++) {                \
    s.a[i].b = i * 5 + 1;                  \
    buf[i] = i + 7;                        \
  }                                        \
  local = buf[3] * 3;                      \
  ptr = &buf[2];                           \
  s.n = s.a[3].b + local;                  \
  wide = 1234 + s.n;
#define TEXT_OF(...) #__VA_ARGS__
#define TEXT(...) TEXT_OF(__VA_ARGS__)

// Each test file its own copy.
namespace host {
namespace {
WATCHED_DATA(uint8_t, uint16_t)
void Run() {
  uint8_t i, local;
  WATCHED_STATEMENTS
  (void)local;
}
uint8_t Local() { return uint8_t(buf[3] * 3); }
}  // namespace
}  // namespace host

// The source for a part; the line of "while" is where the program stops.
inline std::string Source(const std::string& part) {
  return "#include <" + part + ".h>\n" + TEXT(WATCHED_DATA(int, long)) + "\nvoid main(void) {\n  int i, local;\n  " +
         TEXT(WATCHED_STATEMENTS) + "\n  while (1) {\n    local++;\n  }\n}\n";
}
constexpr int kStopLine = 6;

// A byte as a watch shows it with ",h" and with ",b".
inline std::string HexText(unsigned v) {
  char t[8];
  std::snprintf(t, sizeof t, "0x%02X", v);
  return t;
}
inline std::string BinaryText(unsigned v) {
  std::string t;
  for (int bit = 7; bit >= 0; --bit) t += char('0' + ((v >> bit) & 1));
  return t;
}

}  // namespace e2e
