// The viewer draws a long series from a few points per pixel column instead
// of handing every sample to the plot. The picture must be the one the plot
// draws from every sample: the two are rendered side by side and compared
// pixel for pixel, over zooms that show many, few and no samples per column.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <vector>

#include <qcustomplot.h>

#include "support/test_application.h"
#include "viewer/column_sampler.h"

namespace torix {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 320;

struct Series {
  std::vector<double> keys;
  std::vector<double> values;
};

// A swinging value with noise; `gaps` leaves holes of many columns in the
// keys, as a triggered recording does.
Series Swinging(size_t count, bool gaps) {
  Series s;
  unsigned noise = 12345;
  double key = 0.0;
  for (size_t i = 0; i < count; ++i) {
    noise = noise * 1103515245u + 12345u;
    key += gaps && i % 5000 == 4999 ? 700.0 : 0.1;
    s.keys.push_back(key);
    s.values.push_back(600.0 + 150.0 * std::sin(static_cast<double>(i) * 0.0125) + (noise >> 29));
  }
  return s;
}

void Style(QCustomPlot& plot, const QCPRange& keys, bool reversed) {
  plot.xAxis->setRange(keys);
  plot.xAxis->setRangeReversed(reversed);
  plot.yAxis->setRange(400, 800);
  plot.graph(0)->setPen(QPen(Qt::red, 1));
}

struct Case {
  const char* name;
  size_t count;
  bool gaps;
  double from;
  double to;
  bool reversed;
};

TEST(ColumnSampler, DrawsTheLineThePlotDrawsFromEverySample) {
  testing::Application();
  const Case cases[] = {
      {"whole, hundreds per column", 200000, false, 0.0, 20000.0, false},
      {"zoomed, a few per column", 200000, false, 5000.0, 5300.0, false},
      {"zoomed, under two per column", 200000, false, 5000.0, 5040.0, false},
      {"past both ends", 50000, false, -900.0, 6000.0, false},
      {"holes between bursts", 100000, true, 0.0, 24000.0, false},
      {"reversed axis", 200000, false, 1000.0, 9000.0, true},
      {"nothing in the range", 1000, false, 500.0, 600.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Series s = Swinging(c.count, c.gaps);
    QCustomPlot every;
    every.addGraph();
    every.graph(0)->setData(QVector<double>(s.keys.begin(), s.keys.end()),
                            QVector<double>(s.values.begin(), s.values.end()), true);
    Style(every, QCPRange(c.from, c.to), c.reversed);

    QCustomPlot sampled;
    new SampledGraph(sampled.xAxis, sampled.yAxis);
    Style(sampled, QCPRange(c.from, c.to), c.reversed);
    size_t points = 0;
    QObject::connect(&sampled, &QCustomPlot::afterLayout, [&] {
      QVector<QCPGraphData> data;
      SampleForAxis(
          *sampled.xAxis, s.keys.size(), [&](size_t i) { return s.keys[i]; },
          [&](size_t i) { return s.values[i]; }, &data);
      points = static_cast<size_t>(data.size());
      sampled.graph(0)->data()->set(data, true);
    });

    const QImage want = every.toPixmap(kWidth, kHeight).toImage();
    const QImage got = sampled.toPixmap(kWidth, kHeight).toImage();
    EXPECT_TRUE(want == got);
    // A report paints the plot at a size of its own.
    const auto painted = [](QCustomPlot& plot) {
      QImage image(kWidth / 2, kHeight, QImage::Format_ARGB32);
      image.fill(Qt::white);
      QCPPainter painter(&image);
      plot.toPainter(&painter, kWidth / 2, kHeight);
      return image;
    };
    EXPECT_TRUE(painted(every) == painted(sampled));
    // At most four points a column, and a few beyond the edges.
    EXPECT_LE(points, static_cast<size_t>(4 * kWidth + 8));
  }
}

// Before its first layout an axis has no width, hence no columns: sampling
// it must give nothing rather than every sample.
TEST(ColumnSampler, AnAxisNotLaidOutYetGetsNoPoints) {
  testing::Application();
  const Series s = Swinging(10000, false);
  QCustomPlot plot;
  plot.xAxis->setRange(0, 1000);
  QVector<QCPGraphData> data;
  SampleForAxis(
      *plot.xAxis, s.keys.size(), [&](size_t i) { return s.keys[i]; }, [&](size_t i) { return s.values[i]; },
      &data);
  EXPECT_TRUE(data.isEmpty()) << data.size();
}

}  // namespace
}  // namespace torix
