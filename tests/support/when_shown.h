// Runs a step of an end-to-end test once the real window is up, inside the
// program's event loop. The window shows before start-up has opened the
// link, so the step waits for start-up to be done, not for the window.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "app/app.h"
#include "support/test_application.h"

namespace torix::testing {

inline void WhenShown(App& app, std::function<void()> step) {
  auto* timer = new QTimer(&Application());
  QObject::connect(timer, &QTimer::timeout, [&app, timer, step] {
    if (!app.startUpDone) return;
    timer->stop();
    timer->deleteLater();
    step();
  });
  timer->start(20);
}

}  // namespace torix::testing
