#pragma once

#include <QStringList>
#include <QtGlobal>

#include <functional>

class QWidget;

#if defined(APPCORE_LIBRARY)
#define APPCORE_EXPORT Q_DECL_EXPORT
#else
#define APPCORE_EXPORT Q_DECL_IMPORT
#endif

// The application module's one entry point for the desktop program: builds the
// application inside `window` with the command-line arguments after the
// program name. `firstFrameReady` is called once its first page can be shown.
// Returns false when the module cannot start.
APPCORE_EXPORT bool appcoreRun(QWidget* window, const QStringList& arguments, std::function<void()> firstFrameReady);
