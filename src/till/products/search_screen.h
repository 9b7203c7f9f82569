#pragma once

#include <QWidget>

#include <memory>

class QGraphicsOpacityEffect;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSlider;
class QVBoxLayout;

namespace pos {
class Product;
}

namespace till {

class SearchController;

// The search tab: a search field and a filter button over a two-column grid
// of product cards, and the filter drawer (classes and a price range) at the
// right edge. A card opens the product detail. It rebuilds from its
// controller, registered under "search_controller" while the screen lives.
class SearchScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SearchScreen(QWidget* parent = nullptr);
  ~SearchScreen() override;

  SearchController* controller() const { return _controller.get(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void rebuildGrid();
  void rebuildDrawer();
  void placeDrawer();
  QWidget* buildCard(const pos::Product& product, int width);
  QWidget* buildDrawer();

  std::shared_ptr<SearchController> _controller;
  QWidget* _body = nullptr;
  QWidget* _spinner = nullptr;
  QLineEdit* _searchField = nullptr;
  QWidget* _gridHolder = nullptr;
  QGridLayout* _grid = nullptr;
  QGraphicsOpacityEffect* _fade = nullptr;
  QWidget* _drawer = nullptr;
  QVBoxLayout* _chipsColumn = nullptr;
  QWidget* _chips = nullptr;
  QLabel* _rangeLabel = nullptr;
  QSlider* _fromSlider = nullptr;
  QSlider* _toSlider = nullptr;
};

}  // namespace till
