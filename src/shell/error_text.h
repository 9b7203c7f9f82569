#pragma once

#include <QString>

#include <exception>

namespace shell {

// The message of a caught failure, for log lines and messages.
QString errorText(const std::exception_ptr& error);

}  // namespace shell
