#pragma once

// A temporary home with the theme, text-style and translation state of a fresh start.
#include "support/temp_home.h"
#include "ui/app_theme.h"
#include "ui/my_text_style.h"
#include "ui/translator.h"

namespace uitest {

inline void resetUiState() {
  ui::AppTheme::resetState();
  ui::MyTextStyle::clear();
  ui::Translator::clear();
}

class UiTest : public testsupport::HomeTest {
 protected:
  void SetUp() override { resetUiState(); }
  void TearDown() override { resetUiState(); }
};

}  // namespace uitest
