// Exploring and saving the described graphs: wheel zoom and drag along x
// (along the value axis with Shift held), a left double click back to the
// program's scaling, a read-out under the pointer, Ctrl+S to PNG and CSV.
// Over a strip chart that shows its whole screen the wheel steps the
// program's time base instead. The right button is left alone: it is the
// graphs' context help.
#include <QBuffer>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QShortcut>
#include <QStandardPaths>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

#include "platform/file_access.h"
#include "platform/graph_table.h"
#include "platform/qt/graph_book.h"
#include "platform/qt/graph_widgets.h"

namespace torix {
namespace {

constexpr const char* kSaveShortcutName = "torixSaveGraph";
constexpr int kWheelNotch = 120;  // angle of one wheel notch, in eighths of a degree

// The graph drawn as on the screen, only larger (lines and letters grow
// with it, so it reads the same in a report), under a line of title.
QImage TitledPicture(QCustomPlot* plot, const QString& title) {
  const int width = std::max(plot->width(), 1);
  const double scale = std::max(1.0, static_cast<double>(GraphBook::kMinPictureWidth) / width);
  const QPixmap graph = plot->toPixmap(width, std::max(plot->height(), 1), scale);
  // As large as the graph's own letters, smaller where the line would not fit.
  QFont font = plot->font();
  const int room = graph.width() - 2 * static_cast<int>(std::lround(8.0 * scale));
  for (int size = static_cast<int>(std::lround(9.0 * scale)); size >= 8; --size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).horizontalAdvance(title) <= room) break;
  }
  const QFontMetrics metrics(font);
  const int band = metrics.height() * 2;
  QImage out(graph.width(), graph.height() + band, QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter painter(&out);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect((graph.width() - room) / 2, 0, room, band), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(title, Qt::ElideRight, room));
  painter.drawPixmap(0, band, graph);
  return out;
}

// Tells the book when the pointer leaves one of its graphs: the read-out
// would otherwise keep its last text where the pointer no longer is.
class LeaveWatcher : public QObject {
 public:
  explicit LeaveWatcher(std::function<void(QCustomPlot*)> left) : left_(std::move(left)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Leave) {
      if (auto* plot = qobject_cast<QCustomPlot*>(watched)) left_(plot);
    }
    return false;
  }

 private:
  std::function<void(QCustomPlot*)> left_;
};

Qt::Orientation OrientationFor(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier) ? Qt::Vertical : Qt::Horizontal;
}

Axis AxisFor(Qt::Orientation orientation) {
  return orientation == Qt::Vertical ? Axis::YLeft : Axis::X;
}

// The data point of `graph` nearest to `key`; false when it has none.
bool NearestPoint(const QCPGraph& graph, double key, double* x, double* y) {
  const auto data = graph.data();
  if (data->isEmpty()) return false;
  auto it = data->findBegin(key, false);
  if (it == data->constEnd()) --it;
  if (it != data->constBegin()) {
    auto before = it - 1;
    if (std::abs(before->key - key) < std::abs(it->key - key)) it = before;
  }
  *x = it->key;
  *y = it->value;
  return true;
}

QString Number(double value, int decimals) { return QString::number(value, 'f', decimals); }

}  // namespace

void GraphBook::Describe(QCustomPlot* plot, const GraphDescription& description) {
  State& state = Of(plot);
  const GraphDescription& now = state.description;
  // The video graph is described with each drawing; the same names cost nothing.
  if (state.described && now.xName == description.xName && now.curves == description.curves &&
      now.readout == description.readout) {
    return;
  }
  state.description = description;
  if (!state.described) {
    state.described = true;
    WireExploring(plot);
  }
  if (description.readout && !state.readout) {
    state.readout = MakeGraphReadout(plot);
  } else if (!description.readout && state.readout) {
    plot->removeItem(state.readout);
  }
}

void GraphBook::WireExploring(QCustomPlot* plot) {
  plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  plot->axisRect()->setRangeDrag(Qt::Horizontal);
  plot->axisRect()->setRangeZoom(Qt::Horizontal);
  plot->setMouseTracking(true);  // the read-out follows the pointer without a button
  if (!leaveWatcher_) {
    leaveWatcher_ = std::make_unique<LeaveWatcher>([this](QCustomPlot* left) {
      State& state = Of(left);
      if (!state.readout || !state.readout->visible()) return;
      state.readout->setVisible(false);
      left->replot(QCustomPlot::rpQueuedReplot);
    });
  }
  plot->installEventFilter(leaveWatcher_.get());
  QObject::connect(plot, &QCustomPlot::mouseWheel, &lifetime_,
                   [this, plot](QWheelEvent* e) { Wheel(plot, e); });
  QObject::connect(plot, &QCustomPlot::mousePress, &lifetime_,
                   [this, plot](QMouseEvent* e) { Press(plot, e); });
  QObject::connect(plot, &QCustomPlot::mouseMove, &lifetime_,
                   [this, plot](QMouseEvent* e) { Move(plot, e); });
  QObject::connect(plot, &QCustomPlot::mouseDoubleClick, &lifetime_, [this, plot](QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) Restore(plot);
  });

  QWidget* window = plot->window();
  if (window->findChild<QShortcut*>(QLatin1String(kSaveShortcutName)) == nullptr) {
    auto* shortcut = new QShortcut(QKeySequence::Save, window);
    shortcut->setObjectName(QLatin1String(kSaveShortcutName));
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &lifetime_,
                     [this, window] { SaveUnderPointer(window); });
  }
}

void GraphBook::SetStripZoomHandler(std::function<int(QCustomPlot*, int)> handler) {
  stripZoom_ = std::move(handler);
}

void GraphBook::SetReporter(std::function<void(const QString&)> reporter) {
  reporter_ = std::move(reporter);
}

void GraphBook::Report(const QString& text) {
  if (reporter_) reporter_(text);
}

void GraphBook::Wheel(QCustomPlot* plot, QWheelEvent* event) {
  // Runs before the plot zooms: the modifier picks the axis.
  if (!plot->axisRect()->rect().contains(event->position().toPoint())) return;
  const Qt::Orientation orientation = OrientationFor(event->modifiers());
  State& state = Of(plot);
  plot->axisRect()->setRangeZoom(orientation);
  if (orientation == Qt::Horizontal && StepTimeBase(plot, state, event)) {
    plot->axisRect()->setRangeZoom(Qt::Orientations());  // this turn is taken
    return;
  }
  state.explored[static_cast<size_t>(AxisFor(orientation))] = true;
}

bool GraphBook::StepTimeBase(QCustomPlot* plot, State& state, QWheelEvent* event) {
  const auto& screen = state.systemRange[static_cast<size_t>(Axis::X)];
  if (state.traces.empty() || !stripZoom_ || !screen) return false;
  // Zoomed in on some of the points, the wheel zooms; the time base changes
  // only where the whole screen (or more) is in view.
  if (plot->xAxis->range().size() < (screen->second - screen->first) * 0.999) {
    state.wheelAngle = 0;
    return false;
  }
  const int angle = event->angleDelta().y();
  if (angle == 0) return false;
  // A touchpad turns the wheel in small parts: a time base is a whole notch.
  if ((angle > 0) != (state.wheelAngle > 0)) state.wheelAngle = 0;
  state.wheelAngle += angle;
  if (std::abs(state.wheelAngle) < kWheelNotch) return true;
  const int step = state.wheelAngle > 0 ? -1 : 1;  // away from the user zooms in
  state.wheelAngle = 0;
  if (stripZoom_(plot, step) != 1) return false;
  // The new time base shows its whole screen.
  state.explored[static_cast<size_t>(Axis::X)] = false;
  plot->xAxis->setRange(screen->first, screen->second);
  Replot(plot, state);
  return true;
}

void GraphBook::Press(QCustomPlot* plot, QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const Qt::Orientation orientation = OrientationFor(event->modifiers());
  plot->axisRect()->setRangeDrag(orientation);
  Of(plot).dragAxis = AxisFor(orientation);
}

void GraphBook::Move(QCustomPlot* plot, QMouseEvent* event) {
  State& state = Of(plot);
  if ((event->buttons() & Qt::LeftButton) && plot->axisRect()->rect().contains(event->pos())) {
    state.explored[static_cast<size_t>(state.dragAxis)] = true;  // the plot moves it after this
  }
  UpdateReadout(plot, state, event->position());
}

void GraphBook::UpdateReadout(QCustomPlot* plot, State& state, const QPointF& at) {
  if (!state.readout) return;
  const bool inside = plot->axisRect()->rect().contains(at.toPoint());
  QString text;
  if (inside) {
    const double key = plot->xAxis->pixelToCoord(at.x());
    const int decimals = plot->xAxis->numberPrecision() > 0 &&
                                 plot->xAxis->numberFormat().startsWith(QLatin1Char('f'))
                             ? plot->xAxis->numberPrecision() + 2
                             : 0;
    const QString xName = QString::fromStdString(state.description.xName);
    QCPGraph* first = nullptr;
    for (const auto& [handle, layerable] : state.plots) {
      if ((first = qobject_cast<QCPGraph*>(layerable.data())) != nullptr) break;
    }
    double x = key;
    double y = 0.0;
    if (first != nullptr && NearestPoint(*first, key, &x, &y)) {
      const QString yName = state.description.curves.empty()
                                ? QStringLiteral("value")
                                : QString::fromStdString(state.description.curves.front());
      const int yDecimals = y == std::floor(y) ? 0 : 2;
      text = QStringLiteral("%1 %2   %3 %4").arg(xName, Number(x, decimals), yName, Number(y, yDecimals));
    } else {
      text = QStringLiteral("%1 %2").arg(xName, Number(key, decimals));
    }
  }
  if (state.readout->visible() == inside && state.readout->text() == text) return;
  state.readout->setText(text);
  state.readout->setVisible(inside);
  plot->replot(QCustomPlot::rpQueuedReplot);
}

bool GraphBook::Explored(QCustomPlot* plot) {
  const auto& explored = Of(plot).explored;
  return std::find(explored.begin(), explored.end(), true) != explored.end();
}

void GraphBook::Restore(QCustomPlot* plot) {
  State& state = Of(plot);
  state.explored = {};
  state.wheelAngle = 0;
  for (Axis axis : {Axis::X, Axis::YLeft, Axis::YRight}) {
    const auto i = static_cast<size_t>(axis);
    if (state.autoScale[i]) continue;  // Replot rescales these
    if (const auto& range = state.systemRange[i]) {
      AxisOf(plot, axis)->setRange(range->first, range->second);
    }
  }
  Replot(plot, state);
}

QString GraphBook::ReadoutText(QCustomPlot* plot) {
  State& state = Of(plot);
  return state.readout && state.readout->visible() ? state.readout->text() : QString();
}

bool GraphBook::Save(QCustomPlot* plot, const QString& pngPath) {
  State& state = Of(plot);
  std::vector<GraphCurve> curves;
  std::vector<QCPGraph*> graphs;
  for (const auto& graph : state.traces) {
    if (graph) graphs.push_back(graph);
  }
  if (graphs.empty()) {
    for (const auto& [handle, layerable] : state.plots) {
      if (auto* graph = qobject_cast<QCPGraph*>(layerable.data())) graphs.push_back(graph);
    }
  }
  for (QCPGraph* graph : graphs) {
    GraphCurve curve;
    const size_t index = curves.size();
    curve.name = index < state.description.curves.size() ? state.description.curves[index]
                                                         : "curve " + std::to_string(index + 1);
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
      curve.x.push_back(it->key);
      curve.y.push_back(it->value);
    }
    curves.push_back(std::move(curve));
  }
  const std::string xName = state.description.xName.empty() ? "x" : state.description.xName;
  const std::string table = FormatGraphCsv(xName, curves);

  const QString csvPath = CsvPathBeside(pngPath);
  const std::string pngFile = QFile::encodeName(pngPath).toStdString();
  const std::string csvFile = QFile::encodeName(csvPath).toStdString();
  // Both places are looked at first: a name that stands for a folder, FIFO
  // or device is written into by neither, and no lone picture stays behind.
  if (!CheckWriteTarget(pngFile) || !CheckWriteTarget(csvFile)) return false;
  QByteArray picture;
  QBuffer buffer(&picture);
  if (!buffer.open(QIODevice::WriteOnly)) return false;
  // The read-out belongs to the pointer, not to the graph.
  const bool readoutShown = state.readout && state.readout->visible();
  if (readoutShown) state.readout->setVisible(false);
  const QImage drawn = TitledPicture(plot, PictureTitle(plot));
  if (readoutShown) state.readout->setVisible(true);
  if (drawn.isNull() || !drawn.save(&buffer, "PNG")) return false;
  const std::string_view pictureBytes(picture.constData(), static_cast<size_t>(picture.size()));
  return ReplaceFile(pngFile, pictureBytes) && ReplaceFile(csvFile, table);
}

void GraphBook::SetPictureSubject(std::function<QString()> subject) {
  pictureSubject_ = std::move(subject);
}

QString GraphBook::PictureTitle(QCustomPlot* plot) {
  const State& state = Of(plot);
  const QString xAxis = plot->xAxis->label();
  const QString yAxis = plot->yAxis->label();
  const QString x = !xAxis.isEmpty() ? xAxis : QString::fromStdString(state.description.xName);
  const QString y = !yAxis.isEmpty()                   ? yAxis
                    : state.description.curves.empty() ? QString()
                                                       : QString::fromStdString(state.description.curves[0]);
  QStringList parts;
  if (pictureSubject_) parts << pictureSubject_();
  if (!x.isEmpty()) parts << QStringLiteral("x: ") + x;
  if (!y.isEmpty()) parts << QStringLiteral("y: ") + y;
  return parts.join(QStringLiteral("  \u00b7  "));
}

QString GraphBook::CsvPathBeside(const QString& pngPath) {
  const QFileInfo png(pngPath);
  return png.dir().filePath(png.completeBaseName() + QStringLiteral(".csv"));
}

QString GraphBook::FirstSaveDir() {
  // A missing folder would leave the dialog in the program's working folder.
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

QCustomPlot* GraphBook::PlotAt(const QPoint& global) {
  for (const auto& [key, state] : states_) {
    auto* plot = const_cast<QCustomPlot*>(key);
    if (!state.described || !plot->isVisible()) continue;
    if (plot->rect().contains(plot->mapFromGlobal(global))) return plot;
  }
  return nullptr;
}

void GraphBook::SaveUnderPointer(QWidget* window) {
  QCustomPlot* plot = PlotAt(QCursor::pos());
  if (plot == nullptr || plot->window() != window) return;
  // The folder of the last save this run; until then the user's own.
  const QString startDir = lastSaveDir_.isEmpty() ? FirstSaveDir() : lastSaveDir_;
  const QString name = plot->objectName() + QLatin1Char('_') +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                       QStringLiteral(".png");
  const QString path = AskGraphPngPath(window, QDir(startDir).filePath(name));
  if (path.isEmpty()) return;
  lastSaveDir_ = QFileInfo(path).absolutePath();
  if (!Save(plot, path)) {
    QMessageBox::warning(window, QStringLiteral("Save graph"),
                         QStringLiteral("The graph could not be saved as %1.").arg(path));
    return;
  }
  Report(QStringLiteral("Graph saved: %1, %2")
             .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(CsvPathBeside(path))));
}

}  // namespace torix
