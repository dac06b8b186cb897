// The reference the recording viewer is measured against: the least a Qt
// program can do to show a record file. It reads the file line by line, keeps
// the measured values of the sample lines (one double each), and paints them
// as a min/max line per pixel column in a window of the viewer's size, takes
// the first picture and ends.
//
//   minimal_viewer FILE [PNG]
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <vector>

namespace {

class MinMaxPlot final : public QWidget {
 public:
  explicit MinMaxPlot(std::vector<double> values) : values_(std::move(values)) {
    if (values_.empty()) return;
    const auto [low, high] = std::minmax_element(values_.begin(), values_.end());
    low_ = *low;
    high_ = *high > *low ? *high : *low + 1.0;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (values_.empty()) return;
    painter.setPen(QPen(Qt::red, 1));
    const int columns = std::max(1, width());
    const double scale = (height() - 1) / (high_ - low_);
    const size_t n = values_.size();
    for (int column = 0; column < columns; ++column) {
      const size_t first = n * static_cast<size_t>(column) / static_cast<size_t>(columns);
      const size_t last = std::max(first + 1, n * static_cast<size_t>(column + 1) / static_cast<size_t>(columns));
      const auto [low, high] = std::minmax_element(values_.begin() + static_cast<long>(first),
                                                   values_.begin() + static_cast<long>(std::min(last, n)));
      painter.drawLine(column, static_cast<int>((high_ - *low) * scale), column,
                       static_cast<int>((high_ - *high) * scale));
    }
  }

 private:
  std::vector<double> values_;
  double low_ = 0.0;
  double high_ = 1.0;
};

// The second column (M-VALUE) of the lines after the 8 header lines.
std::vector<double> ReadValues(const char* path) {
  std::vector<double> values;
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::ReadOnly)) return values;
  char line[256];
  int number = 0;
  while (true) {
    const qint64 length = file.readLine(line, sizeof line);
    if (length <= 0) break;
    if (++number <= 8) continue;
    const char* tab = static_cast<const char*>(std::memchr(line, '\t', static_cast<size_t>(length)));
    double value = 0.0;
    if (tab != nullptr && std::from_chars(tab + 1, line + length, value).ec == std::errc()) {
      values.push_back(value);
    }
  }
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: minimal_viewer FILE [PNG]\n");
    return 2;
  }
  QApplication application(argc, argv);
  MinMaxPlot plot(ReadValues(argv[1]));
  plot.resize(1000, 760);
  plot.show();
  const QPixmap picture = plot.grab();
  if (argc > 2 && !picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) return 1;
  return picture.isNull() ? 1 : 0;
}
