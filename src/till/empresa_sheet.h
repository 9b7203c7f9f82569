#pragma once

#include "till/empresa_item.h"

#include <QWidget>

#include <qcorotask.h>

#include <optional>
#include <vector>

namespace platform {
class Prompter;
}

namespace till {

// The company selector's list: one card per company (a round badge with the
// first letter of the name, the name with "Actual" beside the session's
// company, the tax id and the address), or "No hay empresas disponibles". A
// tap on a card closes the dialog around it with the card's index.
class EmpresaSheet : public QWidget {
  Q_OBJECT
 public:
  EmpresaSheet(const std::vector<EmpresaItem>& empresas, const QString& currentId, QWidget* parent = nullptr);

  // The first character of the name in upper case, "?" for an empty name.
  static QString badgeText(const QString& name);

  // Shows the selector through `prompter`; the index of the chosen company,
  // or none when it was dismissed.
  static QCoro::Task<std::optional<int>> ask(platform::Prompter& prompter, std::vector<EmpresaItem> empresas,
                                             QString currentId);

 signals:
  void chosen(int index);
};

}  // namespace till
