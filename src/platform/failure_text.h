#pragma once

#include <QString>

#include <exception>

namespace platform {

// The words of a caught failure: what() of a standard exception, else
// "error desconocido".
QString failureText(std::exception_ptr failure);

}  // namespace platform
