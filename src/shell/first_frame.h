#pragma once

#include <functional>

namespace shell {

// Work that the first screen does not need waits for the root's first frame,
// so that the window shows as early as it can. The root reports that frame
// (`markShown`); work handed over afterwards runs from the event loop at once.
namespace first_frame {

// Runs `work` once the first frame has been shown, on the UI thread.
void whenShown(std::function<void()> work);
// Called by the root after its first frame: runs the waiting work.
void markShown();
bool shown();

// Forgets the shown frame and drops the waiting work (tests only).
void resetForTests();

}  // namespace first_frame

}  // namespace shell
