// The program's resources: the icon that Windows shows and the version.
#include "version.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

TEST(Resources, TheIconIsTheOneWindowsAndQtTakeForEveryWindow) {
  HINSTANCE self = GetModuleHandleW(nullptr);
  // Qt's window class loads "IDI_ICON1" for the title bar and the taskbar;
  // group 101 is the program's icon as well.
  const wchar_t* const names[] = {L"IDI_ICON1", MAKEINTRESOURCEW(101)};
  // The second name is the number 101 cast to a pointer, not text, so a failure message must not
  // stream or read it as a string.
  for (const wchar_t* name : names) {
    EXPECT_NE(FindResourceW(self, name, MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */), nullptr);
    HANDLE icon = LoadImageW(self, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE);
    EXPECT_NE(icon, nullptr);
    // Loaded without LR_SHARED, the icon belongs to the test, so each round destroys its own.
    if (icon) DestroyIcon(static_cast<HICON>(icon));
  }
}

TEST(Resources, VersionStrings) {
  wchar_t path[MAX_PATH];
  ASSERT_NE(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  DWORD unused = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &unused);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, info.data()));
  // Yields an empty string for a key that is absent, so a missing string shows up as a failed
  // comparison. The value found points into `info` and is copied out.
  const auto text = [&](const wchar_t* key) {
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + key;
    wchar_t* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) || !value) return std::wstring();
    return std::wstring(value);
  };
  const std::string version = VX_VERSION_STRING;
  EXPECT_EQ(text(L"FileVersion"), std::wstring(version.begin(), version.end()));
  EXPECT_EQ(text(L"ProductName"), L"Vextora Desktop");
  EXPECT_EQ(text(L"OriginalFilename"), L"vextoradesktop.exe");

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // MAKELONG takes the low word first, so the minor number comes before the major one: 2.5 gives
  // 0x00020005. The second half pairs build and patch likewise.
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(VX_VERSION_MINOR, VX_VERSION_MAJOR)));
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(VX_VERSION_BUILD, VX_VERSION_PATCH)));
}

}  // namespace
