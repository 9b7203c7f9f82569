#pragma once

// Filling the placeholders of a ticket template: words beginning with "#"
// ("#total", "#cliente") in the template text.
#include <QString>

#include <utility>
#include <vector>

namespace printing {

// A placeholder word ("#total") and the text that takes its place.
using Placeholder = std::pair<QString, QString>;

// `templateText` with its placeholders replaced, in one pass from left to
// right. Where several words begin at one place the first in `placeholders`
// wins, so a longer word listed before the shorter one it begins with
// ("#tipotrx" before "#tipo") is never broken by it. A text put in is never
// read again: a name or description that holds a placeholder word prints as
// written. Every word must begin with "#".
QString fillPlaceholders(const QString& templateText, const std::vector<Placeholder>& placeholders);

}  // namespace printing
