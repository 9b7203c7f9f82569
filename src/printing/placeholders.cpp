#include "printing/placeholders.h"

#include <QStringView>

namespace printing {

QString fillPlaceholders(const QString& templateText, const std::vector<Placeholder>& placeholders) {
  const QStringView source(templateText);
  QString text;
  text.reserve(templateText.size());
  qsizetype copied = 0;  // the template up to here is in `text`
  qsizetype at = source.indexOf(QLatin1Char('#'));
  while (at >= 0) {
    const QStringView rest = source.mid(at);
    const Placeholder* found = nullptr;
    for (const Placeholder& placeholder : placeholders) {
      if (rest.startsWith(placeholder.first)) {
        found = &placeholder;
        break;
      }
    }
    if (!found) {
      at = source.indexOf(QLatin1Char('#'), at + 1);
      continue;
    }
    text += source.mid(copied, at - copied);
    text += found->second;
    copied = at + found->first.size();
    at = source.indexOf(QLatin1Char('#'), copied);
  }
  text += source.mid(copied);
  return text;
}

}  // namespace printing
