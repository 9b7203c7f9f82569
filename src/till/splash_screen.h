#pragma once

#include <QWidget>

#include <memory>

class QLabel;

namespace till {

class SplashController;

// The point-of-sale welcome page: the picture, "Vextora \nPuntos de ventas",
// "Ventas \nal detalle" and "Conectar !", which opens the login page.
class SplashScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SplashScreen(QWidget* parent = nullptr);
  ~SplashScreen() override;

  // The picture's height for the height available to the page: 300 when it
  // is more than 760, else 220.
  static int pictureHeight(int availableHeight);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placePicture();

  std::shared_ptr<SplashController> _controller;
  QLabel* _picture = nullptr;
  int _shownHeight = 0;
};

}  // namespace till
