#pragma once

#include <QString>
#include <QWidget>

#include <qcorotask.h>

#include <optional>
#include <vector>

namespace platform {
class Prompter;
}

namespace ui {

struct ThemeData;

// The company selector of a company switch: one card per company (a round
// badge with the first letter of the name, the name with "Actual" beside the
// session's company, the tax id and the address), or "No hay empresas
// disponibles". A tap on a card closes the dialog around it with the card's
// index.
class EmpresaSheet : public QWidget {
  Q_OBJECT
 public:
  // What a card shows of one company.
  struct Entry {
    QString id;
    QString ruc;
    QString nombre;
    QString direccion;
  };

  EmpresaSheet(const std::vector<Entry>& empresas, const QString& currentId, const ThemeData& theme,
               QWidget* parent = nullptr);

  // The first character of the name in upper case, "?" for an empty name.
  static QString badgeText(const QString& name);

  // Shows the selector through `prompter`; the index of the chosen company,
  // or none when it was dismissed.
  static QCoro::Task<std::optional<int>> ask(platform::Prompter& prompter, std::vector<Entry> empresas,
                                             QString currentId, const ThemeData& theme);
  // The same for any company value with the four fields.
  template <class Item>
  static QCoro::Task<std::optional<int>> ask(platform::Prompter& prompter, const std::vector<Item>& empresas,
                                             QString currentId, const ThemeData& theme) {
    std::vector<Entry> entries;
    entries.reserve(empresas.size());
    for (const Item& e : empresas) entries.push_back(Entry{e.id, e.ruc, e.nombre, e.direccion});
    return ask(prompter, std::move(entries), std::move(currentId), theme);
  }

 signals:
  void chosen(int index);
};

}  // namespace ui
