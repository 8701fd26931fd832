#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant stops the fuzzer the way a crash does, so the input is
// kept and the run fails.
#define FUZZ_CHECK(cond)                                                                \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)
