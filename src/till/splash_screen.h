#pragma once

#include <QWidget>

#include <memory>

namespace till {

class SplashController;

// The point-of-sale welcome page: the brand and "Conectar !", which opens the login page.
class SplashScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SplashScreen(QWidget* parent = nullptr);
  ~SplashScreen() override;

 private:
  std::shared_ptr<SplashController> _controller;
};

}  // namespace till
