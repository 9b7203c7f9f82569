#pragma once

#include "pos/proforma_controller.h"

#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace pos {

// One saved quote line by line with its note, and a print button.
class ProformaScreen : public QWidget {
  Q_OBJECT
 public:
  ProformaScreen(qint64 proformaId, ProformaPrint print, QWidget* parent = nullptr);
  ~ProformaScreen() override;

  ProformaController& controller() { return *_controller; }
  void imprimir();

 private:
  void rebuild();

  std::shared_ptr<ProformaController> _controller;
  ProformaPrint _print;
  QVBoxLayout* _body = nullptr;
  QWidget* _content = nullptr;
};

}  // namespace pos
