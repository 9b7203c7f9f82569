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
// controller, registered under "search_controller" while the screen lives:
// the cards only when the controller gives new ones or the cards' width
// changes, and nothing while the tab is hidden (another tab in view, a page
// over the till) until it shows again. The cards are built a few at a time
// between frames, from the top. A card held down keeps the cards
// until it is let go, so that a press as new cards come still opens its
// product. The cards' pictures are decoded off the UI thread (ui::PictureView).
class SearchScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SearchScreen(QWidget* parent = nullptr);
  ~SearchScreen() override;

  SearchController* controller() const { return _controller.get(); }
  // The cards are being built (a few at a time, between frames).
  bool isBuilding() const { return _building; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void rebuildGrid();
  // Builds the next cards of build round `round` for about 4 ms, and asks for
  // the rest after the next frame.
  void buildCards(quint64 round);
  int cardWidth() const;
  // A card held down (its press not yet let go).
  bool cardHeld() const;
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
  bool _stale = false;       // a change came while hidden, or while a card was held
  quint64 _builtVersion = 0;  // the controller's cards the grid shows
  int _builtWidth = -1;       // and the width they were built for
  bool _building = false;
  int _cardsBuilt = 0;
  quint64 _buildRound = 0;
  QGraphicsOpacityEffect* _fade = nullptr;
  QWidget* _drawer = nullptr;
  QVBoxLayout* _chipsColumn = nullptr;
  QWidget* _chips = nullptr;
  QLabel* _rangeLabel = nullptr;
  QSlider* _fromSlider = nullptr;
  QSlider* _toSlider = nullptr;
};

}  // namespace till
