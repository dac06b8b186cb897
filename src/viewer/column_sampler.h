// A long series drawn at the resolution the screen has: per pixel column of
// the key axis only its first, lowest, highest and last value, worked out
// from the samples where they are kept instead of from a copy of all of them
// inside the plot. The points are the ones the graph library's own adaptive
// sampling picks from the whole series, so the line looks the same; a
// SampledGraph draws them as they are.
#pragma once

#include <QVector>
#include <cmath>
#include <cstddef>
#include <limits>
#include <qcustomplot.h>

namespace torix {

// The points of samples [0, count) that the plot shows with keyAxis as it is
// laid out now. key(i) ascends with i; value(i) is the sample's value.
// An axis not laid out yet (no width) has no columns: nothing, until the
// plot's layout asks again.
template <class KeyAt, class ValueAt>
void SampleForAxis(const QCPAxis& keyAxis, size_t count, KeyAt key, ValueAt value, QVector<QCPGraphData>* out) {
  out->clear();
  if (keyAxis.axisRect() == nullptr || keyAxis.axisRect()->width() <= 0) return;
  // The visible samples and one more on either side, so that the line runs
  // out of the axis rect instead of stopping at its edge.
  const auto lowerBound = [&](double at, bool upper) {
    size_t low = 0;
    size_t high = count;
    while (low < high) {
      const size_t mid = low + (high - low) / 2;
      if (upper ? !(at < key(mid)) : key(mid) < at) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    return low;
  };
  const QCPRange range = keyAxis.range();
  size_t begin = lowerBound(range.lower, false);
  if (begin > 0) --begin;
  size_t end = lowerBound(range.upper, true);
  if (end < count) ++end;
  if (begin >= end) return;
  const size_t dataCount = end - begin;
  const double span = std::fabs(keyAxis.coordToPixel(key(begin)) - keyAxis.coordToPixel(key(end - 1)));
  if (!std::isfinite(span)) return;
  const bool fewPerPixel = 2 * span + 2 < static_cast<double>(std::numeric_limits<int>::max()) &&
                           static_cast<double>(dataCount) < static_cast<double>(static_cast<int>(2 * span + 2));
  if (fewPerPixel) {
    out->reserve(static_cast<qsizetype>(dataCount));
    for (size_t i = begin; i < end; ++i) out->append(QCPGraphData(key(i), value(i)));
    return;
  }
  const int reversedFactor = keyAxis.pixelOrientation();
  const int reversedRound = reversedFactor == -1 ? 1 : 0;
  const auto intervalStart = [&](double at) {
    return keyAxis.pixelToCoord(static_cast<int>(keyAxis.coordToPixel(at) + reversedRound));
  };
  const auto epsilonAt = [&](double start) {
    return std::fabs(start - keyAxis.pixelToCoord(keyAxis.coordToPixel(start) + 1.0 * reversedFactor));
  };
  const bool epsilonVaries = keyAxis.scaleType() == QCPAxis::stLogarithmic;
  double startKey = intervalStart(key(begin));
  double lastEndKey = startKey;
  double epsilon = epsilonAt(startKey);
  size_t firstInInterval = begin;
  double minValue = value(begin);
  double maxValue = minValue;
  size_t inInterval = 1;
  // One interval (pixel column) is done; next: the sample after it, or end.
  const auto closeInterval = [&](size_t next) {
    if (inInterval >= 2) {
      if (lastEndKey < startKey - epsilon) out->append(QCPGraphData(startKey + epsilon * 0.2, value(firstInInterval)));
      out->append(QCPGraphData(startKey + epsilon * 0.25, minValue));
      out->append(QCPGraphData(startKey + epsilon * 0.75, maxValue));
      if (next < end && key(next) > startKey + epsilon * 2) {
        out->append(QCPGraphData(startKey + epsilon * 0.8, value(next - 1)));
      }
    } else {
      out->append(QCPGraphData(key(firstInInterval), value(firstInInterval)));
    }
  };
  for (size_t i = begin + 1; i < end; ++i) {
    const double k = key(i);
    const double v = value(i);
    if (k < startKey + epsilon) {
      // The same column: the first sample is taken as both the lowest and
      // the highest, so a new value is one or the other, never both.
      if (v < minValue) {
        minValue = v;
      } else if (v > maxValue) {
        maxValue = v;
      }
      ++inInterval;
      continue;
    }
    closeInterval(i);
    lastEndKey = key(i - 1);
    minValue = maxValue = v;
    firstInInterval = i;
    startKey = intervalStart(k);
    if (epsilonVaries) epsilon = epsilonAt(startKey);
    inInterval = 1;
  }
  closeInterval(end);
}

// A graph whose data are the points SampleForAxis picked for the axis as it
// is laid out: it draws all of them, the edge columns' points beyond the
// axis too, as the library's sampling of the whole series would.
class SampledGraph final : public QCPGraph {
 public:
  using QCPGraph::QCPGraph;

 protected:
  void getOptimizedLineData(QVector<QCPGraphData>* lineData, const QCPGraphDataContainer::const_iterator&,
                            const QCPGraphDataContainer::const_iterator&) const override {
    lineData->clear();
    lineData->reserve(mDataContainer->size());
    for (auto it = mDataContainer->constBegin(); it != mDataContainer->constEnd(); ++it) lineData->append(*it);
  }
};

}  // namespace torix
