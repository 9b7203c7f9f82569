/*
 * Measures the highest total of heap bytes held by one thread's own blocks, by leading allocations
 * and releases through allocated() and freed(). The route there is picked at build time: sanitizer
 * hooks, patched import tables on Windows, or replacement malloc functions with glibc. Both
 * functions return at once unless the calling thread's flag is up; the HeapPeak constructor clears
 * the shared state and raises the flag, the destructor lowers it. All figures sit in one static
 * state, so one count has to end before the next begins.
 */
#include "support/heap_peak.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_HEAP_SANITIZER 1
#endif
#endif
#if !defined(VX_HEAP_SANITIZER) && defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer by this macro, clang by __has_feature, whose test is nested
// because a preprocessor without it could not parse the call.
#define VX_HEAP_SANITIZER 1
#endif

#if defined(VX_HEAP_SANITIZER)
// The sanitizers' allocator, in GCC's runtime as in clang's (GCC ships no
// header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void*, std::size_t),
                                                         void (*freed)(const volatile void*));
#elif defined(_WIN32)
#include <windows.h>
#include <psapi.h>
#include <cstring>
#elif defined(__GLIBC__)
// __GLIBC__ is defined by the C library's own headers, so this test has to come after the standard
// includes.
#define VX_HEAP_GLIBC 1
#endif

namespace testsupport {
namespace {

// The live blocks allocated while counting, by address (open addressing:
// the count may not allocate). Zero-initialised before any code runs.
struct Slot {
  const volatile void* block;
  std::size_t size;
};
constexpr std::size_t kSlots = std::size_t(1) << 16;
struct State {
  Slot table[kSlots];
  // Bytes in the table now, and the highest that sum has been: after allocating 100 and 50,
  // freeing the 100 and allocating 30, now is 80 and peak 150.
  std::int64_t now;
  std::int64_t peak;
  bool lost;
};
State state;

#if defined(_WIN32) && !defined(VX_HEAP_SANITIZER)
// A thread's own flag through the system's slots: mingw's thread_local
// allocates on a thread's first use, inside the allocator.
DWORD watchSlot = TLS_OUT_OF_INDEXES;
bool watching() { return watchSlot != TLS_OUT_OF_INDEXES && TlsGetValue(watchSlot) != nullptr; }
void setWatching(bool on) {
  if (watchSlot != TLS_OUT_OF_INDEXES) TlsSetValue(watchSlot, on ? reinterpret_cast<void*>(1) : nullptr);
}
#else
thread_local bool watchingHere = false;
bool watching() { return watchingHere; }
void setWatching(bool on) { watchingHere = on; }
#endif

// Drops the four low bits, which alignment tends to leave at zero, multiplies to spread the rest,
// and keeps the product's top 16 bits as an index from 0 to 65535. Address 0x10 gives 1 times the
// constant, so slot 0x9e37.
std::size_t home(const volatile void* block) {
  return (reinterpret_cast<std::uintptr_t>(block) >> 4) * 0x9e3779b97f4a7c15ULL >> 48 & (kSlots - 1);
}

void allocated(const volatile void* block, std::size_t size) {
  if (!watching() || !block) return;
  State& s = state;
  // Probes from the home slot, wrapping at the table's end; n stops the search after one full
  // round.
  for (std::size_t i = home(block), n = 0; n < kSlots; i = (i + 1) & (kSlots - 1), ++n) {
    if (!s.table[i].block) {
      s.table[i] = {block, size};
      s.now += std::int64_t(size);
      s.peak = std::max(s.peak, s.now);
      return;
    }
  }
  // Every slot is taken: the block stays out of now and peak, and the flag tells the caller that
  // the figures are incomplete.
  s.lost = true;
}

void freed(const volatile void* block) {
  if (!watching() || !block) return;
  State& s = state;
  // A block allocated before the count, or by another thread, has no entry: the search meets an
  // empty slot and changes nothing.
  for (std::size_t i = home(block), n = 0; n < kSlots && s.table[i].block; i = (i + 1) & (kSlots - 1), ++n) {
    if (s.table[i].block == block) {
      s.now -= std::int64_t(s.table[i].size);
      // Taken out, and the blocks after it in its run moved up, so that a
      // search stops at the first empty slot.
      std::size_t hole = i;
      for (std::size_t j = (i + 1) & (kSlots - 1); s.table[j].block; j = (j + 1) & (kSlots - 1)) {
        const std::size_t want = home(s.table[j].block);
        // True when the block's home is not after the hole on the way to j, so moving it keeps it
        // reachable. With the hole at 5 and j at 7, a block with home 5 moves, while one with home
        // 6 stays, as a search from 6 would miss slot 5. The second case is a run that wraps past
        // the table's end.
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

#if defined(_WIN32) && !defined(VX_HEAP_SANITIZER)
// The C runtime's own functions, and the counting ones put in their place
// in every module's import table.
using Malloc = void*(__cdecl*)(size_t);
using Calloc = void*(__cdecl*)(size_t, size_t);
using Realloc = void*(__cdecl*)(void*, size_t);
using Free = void(__cdecl*)(void*);
Malloc realMalloc;
Calloc realCalloc;
Realloc realRealloc;
Free realFree;

void* __cdecl countedMalloc(size_t size) {
  void* block = realMalloc(size);
  allocated(block, size);
  return block;
}
void* __cdecl countedCalloc(size_t count, size_t size) {
  void* block = realCalloc(count, size);
  allocated(block, count * size);
  return block;
}
void* __cdecl countedRealloc(void* block, size_t size) {
  void* moved = realRealloc(block, size);
  // A failed realloc leaves the old block alive, so its entry stays. Otherwise the old entry goes
  // before the new one is added: a block grown in place from 100 to 150 bytes counts as 150, not
  // 250.
  if (moved || size == 0) freed(block);
  allocated(moved, size);
  return moved;
}
void __cdecl countedFree(void* block) {
  freed(block);
  realFree(block);
}

// The counting function that replaces the import `name` pointing at
// `current`, or null (another runtime's, or already counted).
void* replacement(const char* name, void* current) {
  const struct {
    const char* name;
    void* real;
    void* counted;
  } functions[] = {
      {"malloc", reinterpret_cast<void*>(realMalloc), reinterpret_cast<void*>(&countedMalloc)},
      {"calloc", reinterpret_cast<void*>(realCalloc), reinterpret_cast<void*>(&countedCalloc)},
      {"realloc", reinterpret_cast<void*>(realRealloc), reinterpret_cast<void*>(&countedRealloc)},
      {"free", reinterpret_cast<void*>(realFree), reinterpret_cast<void*>(&countedFree)},
  };
  for (const auto& f : functions) {
    if (std::strcmp(name, f.name) == 0) return current == f.real ? f.counted : nullptr;
  }
  return nullptr;
}

// Points the module's imports of the runtime's allocator at the counting ones.
void countImportsOf(HMODULE module) {
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return;
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
    // Loading overwrites FirstThunk with addresses; the function names can still be read only
    // through OriginalFirstThunk.
    if (!d->FirstThunk || !d->OriginalFirstThunk) continue;
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    // The two arrays run in step: entry n of names tells which function slot n points at, and a
    // zero entry ends them.
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      void* counted = replacement(reinterpret_cast<const char*>(byName->Name), reinterpret_cast<void*>(slots->u1.Function));
      if (!counted) continue;
      DWORD was = 0;
      // Import tables may lie in read-only pages, so the slot is made writable for the one store
      // and then given back its former protection.
      if (!VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &was)) continue;
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(counted);
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), was, &was);
    }
  }
}

void countEveryModule() {
  HMODULE modules[1024];
  DWORD bytes = 0;
  if (!EnumProcessModules(GetCurrentProcess(), modules, sizeof(modules), &bytes)) return;
  // bytes is the size needed for all modules, which can exceed the array: with 1500 modules, only
  // the 1024 that were written are visited.
  for (DWORD i = 0; i < std::min<DWORD>(bytes / sizeof(HMODULE), DWORD(std::size(modules))); ++i) {
    countImportsOf(modules[i]);
  }
}

bool install() {
  const HMODULE runtime = GetModuleHandleW(L"msvcrt.dll");
  if (!runtime) return false;
  // Looked up in the runtime's exports, not through an import slot that is about to be redirected,
  // or countedMalloc would call itself. replacement() compares against these pointers, so they
  // must be set before countEveryModule() runs.
  realMalloc = reinterpret_cast<Malloc>(reinterpret_cast<void*>(GetProcAddress(runtime, "malloc")));
  realCalloc = reinterpret_cast<Calloc>(reinterpret_cast<void*>(GetProcAddress(runtime, "calloc")));
  realRealloc = reinterpret_cast<Realloc>(reinterpret_cast<void*>(GetProcAddress(runtime, "realloc")));
  realFree = reinterpret_cast<Free>(reinterpret_cast<void*>(GetProcAddress(runtime, "free")));
  if (!realMalloc || !realCalloc || !realRealloc || !realFree) return false;
  watchSlot = TlsAlloc();
  if (watchSlot == TLS_OUT_OF_INDEXES) return false;
  countEveryModule();
  return true;
}
#elif defined(VX_HEAP_SANITIZER)
// The runtime answers 0 when it could not take the hooks.
bool install() { return __sanitizer_install_malloc_and_free_hooks(&allocated, &freed) != 0; }
#elif defined(VX_HEAP_GLIBC)
bool install() { return true; }  // the functions below are the process's allocator
#else
bool install() { return false; }
#endif

}  // namespace

bool HeapPeak::counts() {
  // Set up once per process; a failure is remembered too, and not tried again.
  static const bool installed = install();
  return installed;
}

HeapPeak::HeapPeak() {
  if (!counts()) return;
#if defined(_WIN32) && !defined(VX_HEAP_SANITIZER)
  countEveryModule();  // a module loaded since the last count
#endif
  std::fill(std::begin(state.table), std::end(state.table), Slot{});
  state.now = 0;
  state.peak = 0;
  state.lost = false;
  // Raised last, so that counting starts on a cleared table.
  setWatching(true);
}

// The flag belongs to the calling thread, so the object has to be destroyed on the thread that
// made it.
HeapPeak::~HeapPeak() { setWatching(false); }

std::int64_t HeapPeak::peak() const { return state.peak; }
bool HeapPeak::lost() const { return state.lost; }

}  // namespace testsupport

#if defined(VX_HEAP_GLIBC)
// The process's allocator: the C library's, each block counted on its way
// (an executable's definitions take the place of the C library's for every
// library the process loads).
extern "C" {
// glibc's own entry points to its allocator; calling malloc from the functions below would lead
// back into them.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) {
  void* block = __libc_malloc(size);
  testsupport::allocated(block, size);
  return block;
}
void* calloc(std::size_t count, std::size_t size) {
  void* block = __libc_calloc(count, size);
  // If the product overflows, calloc has returned null, which allocated() ignores.
  testsupport::allocated(block, count * size);
  return block;
}
void* realloc(void* block, std::size_t size) {
  void* moved = __libc_realloc(block, size);
  // As on Windows: the old entry goes first, and only if the old block is really gone.
  if (moved || size == 0) testsupport::freed(block);
  testsupport::allocated(moved, size);
  return moved;
}
void free(void* block) {
  testsupport::freed(block);
  __libc_free(block);
}
void* memalign(std::size_t alignment, std::size_t size) {
  void* block = __libc_memalign(alignment, size);
  testsupport::allocated(block, size);
  return block;
}
// Goes through memalign above, which does the counting, so the block is entered once.
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  // A power of two shares no bit with the number below it: 16 & 15 is 0, but 24 & 23 is 16 and is
  // refused. Errors are returned as values and leave *out untouched.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
  void* block = memalign(alignment, size);
  if (!block && size != 0) return 12;  // ENOMEM
  *out = block;
  return 0;
}
}
#endif
