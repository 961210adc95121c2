// A command interpreter as a user writes it: switches on a global in a
// banked register, on a structure member and on a 16-bit value, in a loop,
// with bodies that set variables or call functions, fall-through, default,
// dense runs with holes and a lookup of many cases returning constants.
int8 r_state, r_total, r_calls, r_mode, r_codes;
int16 r_wide;
#ifdef __LUSK__
#locate r_state = 0x10
#locate r_total = 0x11
#locate r_calls = 0x12
#locate r_mode = 0x13
#locate r_codes = 0x14
#locate r_wide = 0x15
#endif

struct packet {
  int8 kind;
  int8 value;
};

struct packet pk;
int8 state;
int8 counter;
int16 event;

void bump(int8 by) {
  r_calls += by;
}

int8 weight(int8 c) {
  switch (c) {
    case 'a': return 3;
    case 'e': return 5;
    case 'i': return 7;
    case 'o': return 11;
    case 'u': return 13;
    case 'y': return 17;
    case ' ': return 1;
    case '.': return 2;
    case '!': return 9;
    case '?': return 19;
    default: return 0;
  }
}

void step(void) {
  switch (state) {
    case 0: state = 1; break;
    case 1: state = 2; bump(1); break;
    case 2: state = 5; break;
    case 5: state = 6; bump(2); break;
    case 6: state = 9; break;
    case 9: state = 0; bump(4); break;
    default: state = 0; break;
  }
}

void handle(void) {
  switch (pk.kind) {
    case 1:
      r_total += pk.value;
      break;
    case 2:
      r_total -= pk.value;
      break;
    case 4:
      r_total ^= pk.value;
    case 8:
      r_total += 1;
      break;
    case 16:
      bump(pk.value);
      break;
    default:
      r_mode += 1;
  }
}

int8 on_event(int16 e) {
  switch (e) {
    case 0x0100: return 1;
    case 0x0200: return 2;
    case 0x1234: return 3;
    case 0x8000: return 4;
    case 300: return 5;
    case 5: return 6;
    default: return 0;
  }
}

void main(void) {
  int8 i;
  int8 text[12];

  state = 0;
  r_calls = 0;
  for (i = 0; i < 20; i++) step();
  r_state = state;

  r_total = 0;
  r_mode = 0;
  for (i = 0; i < 20; i++) {
    pk.kind = i;
    pk.value = i + 3;
    handle();
  }

  text[0] = 'h'; text[1] = 'e'; text[2] = 'l'; text[3] = 'l'; text[4] = 'o';
  text[5] = ' '; text[6] = 'y'; text[7] = 'o'; text[8] = 'u'; text[9] = '!';
  text[10] = '?'; text[11] = 'a';
  r_codes = 0;
  for (i = 0; i < 12; i++) r_codes += weight(text[i]);

  r_wide = 0;
  event = 5;
  for (i = 0; i < 8; i++) {
    r_wide += on_event(event);
    switch (event) {
      case 5: event = 300; break;
      case 300: event = 0x0100; break;
      case 0x0100: event = 0x0200; break;
      case 0x0200: event = 0x1234; break;
      case 0x1234: event = 0x8000; break;
      default: event = 7;
    }
  }
}
