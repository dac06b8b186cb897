// A round indicator lamp: on (value != 0) in its colour, off dark grey.
#pragma once

#include <QColor>
#include <QWidget>

namespace torix {

// State and both colours are Qt properties, so a form file or code that knows just the property
// name can set them.
class Lamp : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int value READ value WRITE setValue)
  Q_PROPERTY(QColor onColor READ onColor WRITE setOnColor)
  Q_PROPERTY(QColor offColor READ offColor WRITE setOffColor)

 public:
  explicit Lamp(QWidget* parent = nullptr);

  int value() const { return value_; }
  QColor onColor() const { return onColor_; }
  QColor offColor() const { return offColor_; }
  void setValue(int value);
  void setOnColor(const QColor& color);
  void setOffColor(const QColor& color);

  // The preferred size alone; the circle follows the widget's shorter side at any size.
  QSize sizeHint() const override { return {16, 16}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Holds 0 or 1, whatever number setValue was given.
  int value_ = 0;
  QColor onColor_{0x00, 0xC0, 0x00};
  QColor offColor_{0x40, 0x40, 0x40};
};

}  // namespace torix
