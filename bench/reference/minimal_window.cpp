// The reference for the window's start: a bare Qt Widgets program built with
// the same flags that shows one window with one label. At its first paint it
// prints the wall time since main() and the main thread's processor time
// since the process started (the loading of the libraries included), in the
// same words as `TORIX-LineView --trace-startup`, and ends.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

const auto kEntry = std::chrono::steady_clock::now();

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

class FirstPaint : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      const double wallMs =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kEntry).count();
      std::fprintf(stderr, "start-up %8.1f ms  cpu %6.1f ms  first paint\n", wallMs, ThreadCpuMs());
      qApp->removeEventFilter(this);
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  FirstPaint trace;
  app.installEventFilter(&trace);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel("TORIX-CAM-Series CONTROL-PANEL"));
  window.resize(780, 548);
  window.show();
  return app.exec();
}
