#pragma once

// The channel registry is one shared library that both the program and the
// application module link, so that both see the same handlers.
#if defined(_WIN32)
#if defined(VX_CHANNELS_LIBRARY)
#define VX_CHANNELS_EXPORT __declspec(dllexport)
#else
#define VX_CHANNELS_EXPORT __declspec(dllimport)
#endif
#else
#define VX_CHANNELS_EXPORT __attribute__((visibility("default")))
#endif
