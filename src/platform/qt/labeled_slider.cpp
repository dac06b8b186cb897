/*
 * Maps a double onto an integer slider by scaling it with a power of ten, and shows the result as
 * text beside it. The inner slider's integer position is the one stored value: reading divides it
 * by the scale, setting multiplies and rounds. The bounds are kept as doubles and turned into
 * integer bounds again whenever one of them or the number of decimals changes.
 */
#include "platform/qt/labeled_slider.h"

#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <algorithm>
#include <cmath>

namespace torix {

LabeledSlider::LabeledSlider(QWidget* parent)
    : QWidget(parent),
      caption_(new QLabel(this)),
      slider_(new QSlider(Qt::Horizontal, this)),
      valueLabel_(new QLabel(this)) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(caption_, 0, 0, 1, 2);
  grid->addWidget(slider_, 1, 0);
  grid->addWidget(valueLabel_, 1, 1);
  caption_->hide();
  valueLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Wide enough for the longest value, so the slider does not jump while dragging.
  valueLabel_->setMinimumWidth(valueLabel_->fontMetrics().horizontalAdvance(QStringLiteral("00000.00")));
  setFocusProxy(slider_);
  ApplyRange();
  connect(slider_, &QSlider::valueChanged, this, [this] {
    ShowValue();
    emit valueChanged(value());
  });
}

double LabeledSlider::Scale() const { return std::pow(10.0, decimals_); }

double LabeledSlider::value() const { return slider_->value() / Scale(); }

QString LabeledSlider::text() const { return caption_->text(); }

void LabeledSlider::setText(const QString& text) {
  caption_->setText(text);
  caption_->setVisible(!text.isEmpty());
}

void LabeledSlider::setMinimum(double minimum) {
  minimum_ = minimum;
  ApplyRange();
}

void LabeledSlider::setMaximum(double maximum) {
  maximum_ = maximum;
  ApplyRange();
}

void LabeledSlider::setDecimals(int decimals) {
  // Read with the old scale before decimals_ changes, because the same position then means another
  // value: position 25 is 2.5 with one decimal but 0.25 with two.
  const double keep = value();
  decimals_ = std::clamp(decimals, 0, 6);
  ApplyRange();
  setValue(keep);
}

void LabeledSlider::setValue(double value) {
  slider_->setValue(static_cast<int>(std::lround(value * Scale())));
  // QSlider signals nothing when its position stays the same, so the label is refreshed here as
  // well.
  ShowValue();
}

void LabeledSlider::ApplyRange() {
  const int low = static_cast<int>(std::lround(minimum_ * Scale()));
  const int high = static_cast<int>(std::lround(maximum_ * Scale()));
  // While the maximum lies below the minimum, for instance between setting the two, the range
  // collapses to the minimum.
  slider_->setRange(low, std::max(low, high));
  // Ten page steps across the range, whatever its size.
  slider_->setPageStep(std::max(1, (slider_->maximum() - slider_->minimum()) / 10));
  ShowValue();
}

void LabeledSlider::ShowValue() { valueLabel_->setText(QString::number(value(), 'f', decimals_)); }

}  // namespace torix
