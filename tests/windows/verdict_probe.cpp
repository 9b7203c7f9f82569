// A GoogleTest program that ends as it is told, for the verdict on a test
// program's run under Wine (tests/windows/wine_verdict_test.sh):
//   verdict_probe.exe MODE
// pass: one test passes, one is skipped; fail: one test fails; crash: the
// second test writes through a null pointer; exit: the second test ends the
// process with status 0; crash-at-end: every test passes, then the program
// crashes on its way out, after GoogleTest's summary; double-free: the
// second test frees a block twice, which a heap without checks lets pass.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::string mode;

void writeThroughNull() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

// The compiler must not see through this: the fault is the point.
void* volatile block = nullptr;

void freeTwice() {
  block = std::malloc(48);
  std::free(block);
  std::free(block);
}

TEST(Probe, First) { SUCCEED(); }

TEST(Probe, Second) {
  if (mode == "fail") ADD_FAILURE() << "made to fail";
  if (mode == "crash") writeThroughNull();
  if (mode == "exit") ExitProcess(0);
  if (mode == "double-free") freeTwice();
}

TEST(Probe, Third) {
  if (mode == "pass") GTEST_SKIP() << "made to skip";
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  mode = argc > 1 ? argv[1] : "";
  if (mode == "crash-at-end") std::atexit(writeThroughNull);
  return RUN_ALL_TESTS();
}
