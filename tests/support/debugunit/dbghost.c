/* dbghost: a small C host of the driver libraries, as an outside program
 * uses them: it loads a driver library, binds the DBG_ exports by name and
 * runs the steps its command line names, one line of output per step:
 *
 *   dbghost LIBRARY STEP...
 *
 *   list              the units the bridge lists
 *   directory=FOLDER  the folder of the device database named to the library
 *   open=SETTINGS     a session with that settings file
 *   detect            the target's name
 *   force=PART        the target part, forced
 *   erase=MODE        the target erased (0 program, 1 everything, 2 bulk)
 *   program=FILE      FILE downloaded (no debugging)
 *   verify=FILE       the target verified against FILE
 *   upload=FILE       the target read back into FILE
 *   firmware=FILE     the unit's firmware updated from FILE
 *   ids               the device ids, read without the busy lock
 *   reset             the unit reset
 *   pump-disconnect   the next message pump calls DBG_DISCONNECT
 *   disconnect        the session closed
 *   unload            the library unloaded
 *
 * Each step prints "NAME ok: TEXT" or "NAME failed: TEXT". The host lends
 * the library a virtual clock (every sleep moves it at once) and a message
 * pump, so that a run takes no wall-clock time. Exit status: 0 after the
 * steps, 2 for a bad command line, 3 when the library does not load.
 */
#include <dlfcn.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef bool (*ProgressFn)(int32_t percent, bool canCancel, const uint8_t* caption);

static void* library;
static uint64_t virtualMs;
static bool disconnectInPump;

/* The host's clock and pump, found by the library through these names. */
__attribute__((visibility("default"))) uint64_t suite_host_clock(uint32_t sleepMs) {
  virtualMs += sleepMs;
  return virtualMs;
}

static void* Bind(const char* name) {
  void* f = library ? dlsym(library, name) : NULL;
  if (!f) {
    fprintf(stderr, "dbghost: the library has no %s\n", name);
    exit(3);
  }
  return f;
}

static void Pascal(uint8_t* out, const char* text) {
  size_t n = strlen(text);
  if (n > 255) n = 255;
  out[0] = (uint8_t)n;
  memcpy(out + 1, text, n);
}

static void Report(const char* step, bool ok, const uint8_t* text) {
  printf("%s %s: %.*s\n", step, ok ? "ok" : "failed", text[0], (const char*)(text + 1));
  fflush(stdout);
}

__attribute__((visibility("default"))) void suite_host_pump(void) {
  if (!disconnectInPump || !library) return;
  disconnectInPump = false;
  uint8_t err[256] = {0};
  bool ok = ((bool (*)(uint8_t*, int32_t))Bind("DBG_DISCONNECT"))(err, 255);
  Report("pump-disconnect", ok, err);
}

/* A step with one Pascal-text argument and an error text. */
static void TextStep(const char* step, const char* name, const char* argument) {
  uint8_t arg[256], err[256] = {0};
  Pascal(arg, argument);
  bool ok = ((bool (*)(const uint8_t*, uint8_t*, int32_t))Bind(name))(arg, err, 255);
  Report(step, ok, err);
}

static void FileStep(const char* step, const char* name, const char* file) {
  uint8_t arg[256], err[256] = {0};
  Pascal(arg, file);
  bool ok = ((bool (*)(const uint8_t*, ProgressFn, uint8_t*, int32_t))Bind(name))(arg, NULL, err, 255);
  Report(step, ok, err);
}

static void List(void) {
  static uint8_t entries[129][516];
  uint32_t count = 0;
  bool ok = ((bool (*)(uint32_t*, void*))Bind("DBG_GET_DEVICE_INFO"))(&count, entries);
  printf("list %s: %u", ok ? "ok" : "failed", count);
  for (uint32_t i = 0; i < count && i < 129; ++i) printf(" \"%.*s\"", entries[i][0], (const char*)(entries[i] + 1));
  if (!ok && count == 0) printf(" \"%.*s\"", entries[0][0], (const char*)(entries[0] + 1));
  printf("\n");
}

static void Run(const char* step) {
  const char* value = strchr(step, '=');
  value = value ? value + 1 : "";
  uint8_t text[256] = {0}, err[256] = {0};
  bool ok;
  if (strcmp(step, "list") == 0) {
    List();
  } else if (strncmp(step, "directory=", 10) == 0) {
    Pascal(text, value);
    ok = ((bool (*)(const uint8_t*))Bind("DBG_SET_DIRECTORY"))(text);
    Report("directory", ok, err);
  } else if (strncmp(step, "open=", 5) == 0) {
    TextStep("open", "DBG_ESTABLISH_COMMUNICATION1", value);
  } else if (strcmp(step, "detect") == 0) {
    ok = ((bool (*)(uint8_t*, int32_t, uint8_t, uint8_t*, int32_t))Bind("DBG_GET_TARGET_NAME"))(text, 255, 0, err,
                                                                                              255);
    Report("detect", ok, ok ? text : err);
  } else if (strncmp(step, "force=", 6) == 0) {
    TextStep("force", "DBG_FORCE_CHIP", value);
  } else if (strncmp(step, "erase=", 6) == 0) {
    ok = ((bool (*)(uint8_t, uint8_t*, int32_t))Bind("DBG_ERASE_CHIP"))((uint8_t)atoi(value), err, 255);
    Report("erase", ok, err);
  } else if (strncmp(step, "program=", 8) == 0) {
    uint8_t file[256], debug = 0;
    Pascal(file, value);
    ok = ((bool (*)(const uint8_t*, uint8_t*, ProgressFn, uint8_t*, int32_t, uint8_t))Bind(
        "DBG_DOWNLOAD_TO_TARGET1"))(file, &debug, NULL, err, 255, 0);
    Report("program", ok, err);
  } else if (strncmp(step, "verify=", 7) == 0) {
    FileStep("verify", "DBG_VERIFY_HEX_FILE", value);
  } else if (strncmp(step, "upload=", 7) == 0) {
    FileStep("upload", "DBG_UPLOAD_FROM_TARGET", value);
  } else if (strncmp(step, "firmware=", 9) == 0) {
    FileStep("firmware", "DBG_UPDATE_FIRMWARE", value);
  } else if (strcmp(step, "ids") == 0) {
    ok = ((bool (*)(uint8_t, uint8_t*, int32_t, uint8_t*, int32_t))Bind("DBG_GET_DEVICE_ID"))(7, text, 255, err, 255);
    Report("ids", ok, ok ? text : err);
  } else if (strcmp(step, "reset") == 0) {
    ok = ((bool (*)(uint8_t*, int32_t))Bind("DBG_ICD_RESET"))(err, 255);
    Report("reset", ok, err);
  } else if (strcmp(step, "pump-disconnect") == 0) {
    disconnectInPump = true;
  } else if (strcmp(step, "disconnect") == 0) {
    ok = ((bool (*)(uint8_t*, int32_t))Bind("DBG_DISCONNECT"))(err, 255);
    Report("disconnect", ok, err);
  } else if (strcmp(step, "unload") == 0) {
    dlclose(library);
    library = NULL;
    printf("unload ok:\n");
  } else {
    fprintf(stderr, "dbghost: unknown step %s\n", step);
    exit(2);
  }
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: dbghost LIBRARY STEP...\n");
    return 2;
  }
  library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "dbghost: %s\n", dlerror());
    return 3;
  }
  for (int i = 2; i < argc; ++i) Run(argv[i]);
  return 0;
}
