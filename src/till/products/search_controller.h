#pragma once

#include "pos/product.h"
#include "till/products/search_query.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QVariantAnimation;

namespace db {
class AppDatabase;
class LatestSearch;
}

namespace till {

// The state of the product search tab: the first page, the filters, the
// filtered result and whether the filter drawer is open. Every change of a
// filter runs the search again at once. The reads run on a worker of their
// own (they can take more than a frame over a large catalogue); a newer
// search supersedes the one still running, whose result is never shown.
// Once started, it follows the synchronisation: after a cycle of the
// session's company that stored catalogue rows (a first login's catalogue
// comes that way, after the tab was built) it reads the classes again, and
// the cards shown: the first page while no filter has been touched, and
// otherwise the filtered search again, the typed text included (what the
// cashier looks for may just have been stored), in one job on the worker, so
// that the tab changes once. The cards shown stay until the new ones are in.
class SearchController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kTag = "search_controller";
  using ProductOpener = std::function<void(const pos::Product&)>;

  explicit SearchController(db::AppDatabase& database, QObject* parent = nullptr);
  ~SearchController() override;

  // Called by the service locator at registration: starts the card fade,
  // reads the first page and starts following the synchronisation.
  void onStart() { onInit(); }
  void onInit();

  // The classes ("All" first) and the company's 20 most recently updated
  // products that have a positive price in the till's price list; clears
  // the loading flag. The products are shown only while no filtered search
  // has been run (that search shows its own). A failure is logged and
  // leaves the loading flag set.
  QCoro::Task<void> fetchData();
  // Runs the filtered search; a failure is logged and keeps the shown cards.
  // Completes when its result is shown, or when a newer search superseded it.
  QCoro::Task<void> applyFilters();

  void onSearchChanged(const QString& text);
  void addChoice(const QString& clase);
  void removeChoice(const QString& clase);
  void clearChoices();
  void onChangePriceRange(double from, double to);
  void openEndDrawer();
  void closeEndDrawer();
  // Opens the product detail through the opener the screen set.
  void goToProductScreen(const pos::Product& product);
  void setProductOpener(ProductOpener opener) { _opener = std::move(opener); }

  bool isLoading() const { return _isLoading; }
  // A filtered search is on its way.
  bool isSearching() const { return _searching; }
  const std::optional<std::vector<pos::Product>>& products() const { return _products; }
  void setProducts(std::optional<std::vector<pos::Product>> products);
  // Counts the times the cards were given (the screen builds them again only then).
  quint64 productsVersion() const { return _productsVersion; }
  const QStringList& categories() const { return _categories; }
  const SearchFilters& filters() const { return _filters; }
  // The worker of the first page and the searches (tests hold it to keep a search on its way).
  db::LatestSearch& searches() { return *_reads; }
  const QString& searchText() const { return _filters.searchText; }
  const QStringList& selectedChoices() const { return _filters.selectedChoices; }
  std::pair<double, double> priceRange() const { return {_filters.priceFrom, _filters.priceTo}; }
  bool isDrawerOpen() const { return _drawerOpen; }
  // Opacity of the cards: 0 to 1 over the first two seconds, ease-in.
  double fadeValue() const;
  QVariantAnimation* fadeAnimation() const { return _fade; }

  // The filtered search of one company, price list and warehouse: the
  // products of the search statement, each with its stock and picture.
  static std::vector<pos::Product> search(db::AppDatabase& database, const SearchFilters& filters,
                                          const QString& empresa, const QString& priceList, const QString& warehouse);
  // The same with the plain statement over every product of the company
  // (what the search table must not change).
  static std::vector<pos::Product> searchPlain(db::AppDatabase& database, const SearchFilters& filters,
                                               const QString& empresa, const QString& priceList,
                                               const QString& warehouse);

  // Width-to-height ratio of a card in a window `windowWidth` wide.
  static double findAspectRatio(double windowWidth) { return (windowWidth - 58.0) / 2.0 / 255.0; }

 signals:
  void changed();

 private:
  struct SearchTill {
    QString empresa;
    QString priceList;
    QString warehouse;
  };
  struct FirstPage {
    QStringList categories;
    std::vector<pos::Product> products;
  };
  struct Found {
    SearchTill till;
    std::vector<pos::Product> products;
    std::optional<QStringList> categories;  // read with the search while the classes are stale
  };
  // The till of the company's `usuarios` row of the login; the empty till
  // code without one; price list and warehouse "01" without a till row.
  static SearchTill _resolveTill(db::AppDatabase& database, const QString& empresa, const QString& login);
  static FirstPage _readFirstPage(db::AppDatabase& database, const QString& empresa, const QString& login);
  static QStringList _readClasses(db::AppDatabase& database, const QString& empresa);
  // The end of a synchronisation cycle (see the class comment).
  void onCycleEnded(const QString& company, bool customersStored, bool catalogueStored);
  static std::vector<pos::Product> _readProducts(db::AppDatabase& database, const QString& sql,
                                                 const std::vector<db::SqlValue>& args, const QString& empresa,
                                                 const QString& warehouse);
  db::AppDatabase& _db;
  std::unique_ptr<db::LatestSearch> _reads;  // first page and searches; the newest search wins
  bool _searching = false;
  bool _filtered = false;  // the cards are a filtered search's, no longer the first page
  bool _classesStale = false;  // a cycle stored the catalogue: the next search shown reads the classes too
  bool _isLoading = true;
  std::optional<std::vector<pos::Product>> _products;
  quint64 _productsVersion = 0;
  QStringList _categories;
  SearchFilters _filters;
  bool _drawerOpen = false;
  QVariantAnimation* _fade = nullptr;
  ProductOpener _opener;
};

}  // namespace till
