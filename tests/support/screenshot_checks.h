// What the screenshot programs share: a failure line on stderr, the number of colours in a
// picture (every second pixel of every second row), and a short wait that lets queued events
// and repaints run. Header-only; Qt Widgets programs on Xvfb use it.
#pragma once

#include <cstdio>

#include <QCoreApplication>
#include <QImage>
#include <QSet>
#include <QThread>

namespace quelmar::screenshot {

inline int Fail(const char* program, const char* reason) {
  std::fprintf(stderr, "%s: %s\n", program, reason);
  return 1;
}

inline int ColourCount(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      colours.insert(image.pixel(x, y));
  return static_cast<int>(colours.size());
}

inline void Settle(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
}

} // namespace quelmar::screenshot
