#pragma once

// The most the heap held at once over a stretch of code on one thread,
// counted block by block through AddressSanitizer's allocator hooks: exact,
// and the same from run to run (a process's resident peak counts pages, and
// moves with what the allocator keeps for later). Only where the allocator
// has hooks (the builds with AddressSanitizer); elsewhere `counts()` is false
// and nothing is counted.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_HEAP_HOOKS 1
#endif
#endif
#if !defined(VX_HEAP_HOOKS) && defined(__SANITIZE_ADDRESS__)
#define VX_HEAP_HOOKS 1
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>

#ifdef VX_HEAP_HOOKS
// The sanitizers' allocator, in GCC's runtime as in clang's (GCC ships no
// header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void*, std::size_t),
                                                         void (*freed)(const volatile void*));
#endif

namespace testsupport {

class HeapPeak {
 public:
  static bool counts() {
#ifdef VX_HEAP_HOOKS
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&allocated, &freed) != 0;
    return installed;
#else
    return false;
#endif
  }

  // Counts from now on the blocks the calling thread allocates, less those
  // of them it frees.
  HeapPeak() {
    if (!counts()) return;
    std::fill(std::begin(state().table), std::end(state().table), Slot{});
    state().now = 0;
    state().peak = 0;
    state().lost = false;
    watching() = true;
  }
  ~HeapPeak() { watching() = false; }
  HeapPeak(const HeapPeak&) = delete;
  HeapPeak& operator=(const HeapPeak&) = delete;

  // The most the counted blocks held at once, in bytes.
  std::int64_t peak() const { return state().peak; }
  // More blocks were alive at once than the count can follow.
  bool lost() const { return state().lost; }

 private:
  struct Slot {
    const volatile void* block = nullptr;
    std::size_t size = 0;
  };
  static constexpr std::size_t kSlots = std::size_t(1) << 16;
  // The live blocks allocated while counting, by address (open addressing;
  // the hooks may not allocate).
  struct State {
    Slot table[kSlots];
    std::int64_t now = 0;
    std::int64_t peak = 0;
    bool lost = false;
  };
  static State& state() {
    static State s;
    return s;
  }
  static bool& watching() {
    thread_local bool on = false;
    return on;
  }
  static std::size_t home(const volatile void* block) {
    return (reinterpret_cast<std::uintptr_t>(block) >> 4) * 0x9e3779b97f4a7c15ULL >> 48 & (kSlots - 1);
  }
  static void allocated(const volatile void* block, std::size_t size) {
    if (!watching() || !block) return;
    State& s = state();
    for (std::size_t i = home(block), n = 0; n < kSlots; i = (i + 1) & (kSlots - 1), ++n) {
      if (!s.table[i].block) {
        s.table[i] = {block, size};
        s.now += std::int64_t(size);
        s.peak = std::max(s.peak, s.now);
        return;
      }
    }
    s.lost = true;
  }
  static void freed(const volatile void* block) {
    if (!watching() || !block) return;
    State& s = state();
    for (std::size_t i = home(block), n = 0; n < kSlots && s.table[i].block; i = (i + 1) & (kSlots - 1), ++n) {
      if (s.table[i].block == block) {
        s.now -= std::int64_t(s.table[i].size);
        // Taken out, and the blocks after it in its run moved up, so that a
        // search stops at the first empty slot.
        std::size_t hole = i;
        for (std::size_t j = (i + 1) & (kSlots - 1); s.table[j].block; j = (j + 1) & (kSlots - 1)) {
          const std::size_t want = home(s.table[j].block);
          const bool between = hole <= j ? (want <= hole || want > j) : (want <= hole && want > j);
          if (between) {
            s.table[hole] = s.table[j];
            hole = j;
          }
        }
        s.table[hole] = Slot{};
        return;
      }
    }
  }
};

}  // namespace testsupport
