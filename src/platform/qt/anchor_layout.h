// Keeps widgets of a fixed-geometry panel in place on resize: each widget's
// string property `anchor` ("l", "r", "t", "b" letters) names the panel edges
// it keeps its distance to, measured in the panel's design size.
#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace torix {

class AnchorLayout {
 public:
  // Records the design size and the anchored direct children of `panel`.
  void Capture(QWidget* panel);
  // Places every anchored child for the panel's current size.
  void Apply(QWidget* panel) const;
  // The program moved or resized `child`: take its new place as the design
  // place for the current panel size.
  void NoteGeometry(const QWidget* panel, const QWidget* child);

  // A design rectangle of a design-size panel, placed in a panel of the
  // current size, and back.
  static QRect Place(const QRect& design, const QString& anchor, QSize designSize, QSize current);
  static QRect Unplace(const QRect& placed, const QString& anchor, QSize designSize, QSize current);

 private:
  struct Item {
    QPointer<QWidget> widget;
    QRect design;
    QString anchor;
  };
  QSize designSize_;
  std::vector<Item> items_;
};

}  // namespace torix
