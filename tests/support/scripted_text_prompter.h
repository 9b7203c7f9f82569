#pragma once

// A text prompter for tests (header only: the areas that use it link the ui).
#include "ui/text_prompter.h"

#include <QStringList>

#include <deque>
#include <optional>

namespace testsupport {

// Answers each prompt with the next scripted text (none: cancelled). A text
// that the prompt's check refuses is recorded and the next one is tried, as
// a cashier typing again in the dialog that stayed open.
class ScriptedTextPrompter : public ui::TextPrompter {
 public:
  QCoro::Task<std::optional<QString>> ask(ui::TextPrompt prompt) override {
    asked.push_back(prompt.title);
    while (!answers.empty()) {
      std::optional<QString> next = answers.front();
      answers.pop_front();
      if (!next) co_return std::nullopt;
      QString text = *next;
      if (prompt.check) {
        if (auto refusal = prompt.check(text)) {
          refusals.push_back(*refusal);
          continue;
        }
      }
      co_return text;
    }
    co_return std::nullopt;
  }
  std::deque<std::optional<QString>> answers;
  QStringList asked;
  QStringList refusals;
};

}  // namespace testsupport
