#pragma once

// The most the heap held at once over a stretch of code on one thread,
// counted block by block as the process's allocator hands blocks out and
// takes them back: exact, and the same from run to run (a process's resident
// peak counts pages, and moves with what the allocator keeps for later).
// Every block counts, whoever allocates it (Qt, libjpeg, libpng, operator
// new), through what each build has (on Linux without the sanitizers, a
// block the C library allocates for itself, as strdup's, is not counted):
// - with AddressSanitizer, the sanitizers' allocator hooks;
// - on Linux otherwise, the program's own malloc, calloc, realloc, free and
//   aligned allocations, which take the C library's place for every library
//   of the process and hand each call on to it (heap_peak.cpp);
// - on Windows, the C runtime's malloc, calloc, realloc and free as every
//   loaded module imports them (its import table is pointed at counting
//   ones, again at each count, so that a plugin loaded since is counted).
// Where none is there, `counts()` is false and nothing is counted.
#include <cstdint>

namespace testsupport {

class HeapPeak {
 public:
  // The counting is in place (set up at the first call).
  static bool counts();

  // Counts from now on the blocks the calling thread allocates, less those
  // of them it frees.
  HeapPeak();
  ~HeapPeak();
  HeapPeak(const HeapPeak&) = delete;
  HeapPeak& operator=(const HeapPeak&) = delete;

  // The most the counted blocks held at once, in bytes.
  std::int64_t peak() const;
  // More blocks were alive at once than the count can follow.
  bool lost() const;
};

}  // namespace testsupport
