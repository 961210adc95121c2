#pragma once
// Marks a function exported from one of the suite's shared libraries.
#define SUITE_EXPORT extern "C" __attribute__((visibility("default")))
