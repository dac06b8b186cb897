// A slider that shows its value beside it and works in doubles: the layout's
// sliders carry fractional values (exposure time in ms) with a fixed number
// of decimals, which a plain QSlider (ints only) cannot hold.
#pragma once

#include <QWidget>

class QLabel;
class QSlider;

namespace torix {

class LabeledSlider : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
  Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
  Q_PROPERTY(int decimals READ decimals WRITE setDecimals)
  Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
  Q_PROPERTY(QString text READ text WRITE setText)

 public:
  explicit LabeledSlider(QWidget* parent = nullptr);

  double minimum() const { return minimum_; }
  double maximum() const { return maximum_; }
  int decimals() const { return decimals_; }
  double value() const;
  QString text() const;
  void setMinimum(double minimum);
  void setMaximum(double maximum);
  void setDecimals(int decimals);
  void setValue(double value);
  void setText(const QString& text);

  // The inner slider: its press/release state tells a drag from a commit.
  QSlider* slider() const { return slider_; }

 signals:
  void valueChanged(double value);

 private:
  double Scale() const;
  void ApplyRange();
  void ShowValue();

  QLabel* caption_;
  QSlider* slider_;
  QLabel* valueLabel_;
  double minimum_ = 0.0;
  double maximum_ = 100.0;
  int decimals_ = 0;
};

}  // namespace torix
