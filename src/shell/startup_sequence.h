#pragma once

#include "shell/startup_status.h"

#include <qcorotask.h>

#include <functional>
#include <memory>

class QMainWindow;

namespace shell {

class MyApp;

// The steps of the application module's start, in their order. Each step
// finishes before the next begins.
namespace startup {

// Loads the configuration file and the base addresses. Handles its own
// failures; must run before any HTTP client is made.
QCoro::Task<void> loadConfiguration();
// Font family and weight tables of the text components; registers the first
// screen's font faces now and the others after the first frame.
void setUpTextStyle();
// All four screen orientations are allowed; a desktop window has nothing to ask.
void allowAllOrientations();
// Registers the connectivity service; the locator starts it at once, and it
// subscribes to the platform's network information after the first frame.
QCoro::Task<void> registerConnectivity();
// Makes the API client holder and registers it (before the key-value store).
void registerApiClient();
// Reads the key-value store from its file in the documents folder, and
// removes what writes cut short left beside the ticket copies.
void startKeyValueStore();

// Registers the database (the in-memory one when the file's cannot be made)
// and records in `status` when this session runs in memory, so that the
// launcher warns that nothing of it will be kept.
QCoro::Task<void> openDatabase(StartupStatus& status);

}  // namespace startup

// Runs the steps above and then puts the root into `window` (its central
// widget). Calls `firstFrameReady` once the window has something to show:
// the launcher, or a page saying why the start failed.
QCoro::Task<void> runStartup(QMainWindow* window, std::function<void()> firstFrameReady);

}  // namespace shell
