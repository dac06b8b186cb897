/*
 * Draws a filled circle in one of two colours, centred in the widget; the setters store the new
 * state and ask for a repaint, which Qt later runs through paintEvent.
 */
#include "platform/qt/lamp.h"

#include <QPainter>
#include <algorithm>

namespace torix {

Lamp::Lamp(QWidget* parent) : QWidget(parent) {}

void Lamp::setValue(int value) {
  // Every nonzero value becomes 1, so a change from 1 to 5 repaints nothing.
  const int normalised = value != 0 ? 1 : 0;
  if (normalised == value_) return;
  value_ = normalised;
  update();
}

void Lamp::setOnColor(const QColor& color) {
  onColor_ = color;
  update();
}

void Lamp::setOffColor(const QColor& color) {
  offColor_ = color;
  update();
}

void Lamp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The two pixels leave room for the outline: a 16 by 16 widget gets a circle of 14 at offset 1.
  const int side = std::min(width(), height()) - 2;
  const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
  painter.setPen(QPen(palette().color(QPalette::Dark), 1));
  painter.setBrush(value_ ? onColor_ : offColor_);
  painter.drawEllipse(circle);
}

}  // namespace torix
