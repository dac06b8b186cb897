/*
 * Capture takes the panel's size and its anchored children's rectangles as the design, and Apply
 * computes each place from that design, not from the last placement, so repeated resizes don't add
 * up. NoteGeometry feeds the program's own moves back into the design. Capture has to come first,
 * since the other two work on its list.
 */
#include "platform/qt/anchor_layout.h"

#include <QVariant>
#include <algorithm>

namespace torix {
namespace {

// One axis: start and length of a widget for a panel grown by `delta`.
// Both edges anchored stretch, only the far edge moves, else it stays.
void PlaceAxis(bool nearEdge, bool farEdge, int delta, int& start, int& length) {
  if (nearEdge && farEdge) {
    // A length of 50 with delta -80 stops at 0.
    length = std::max(0, length + delta);
  } else if (farEdge) {
    start += delta;
  }
}

}  // namespace

QRect AnchorLayout::Place(const QRect& design, const QString& anchor, QSize designSize,
                          QSize current) {
  int x = design.x(), w = design.width(), y = design.y(), h = design.height();
  PlaceAxis(anchor.contains('l'), anchor.contains('r'), current.width() - designSize.width(), x, w);
  PlaceAxis(anchor.contains('t'), anchor.contains('b'), current.height() - designSize.height(), y, h);
  return {x, y, w, h};
}

QRect AnchorLayout::Unplace(const QRect& placed, const QString& anchor, QSize designSize,
                            QSize current) {
  // Swapping the two sizes flips the sign of delta.
  return Place(placed, anchor, current, designSize);
}

void AnchorLayout::Capture(QWidget* panel) {
  designSize_ = panel->size();
  items_.clear();
  for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QString anchor = child->property("anchor").toString();
    // Left-top children never move or stretch, so they need no record.
    if (anchor.isEmpty() || anchor == QStringLiteral("lt") || anchor == QStringLiteral("tl")) continue;
    items_.push_back({child, child->geometry(), anchor});
  }
}

void AnchorLayout::Apply(QWidget* panel) const {
  for (const Item& item : items_) {
    // The pointer is null once the child is destroyed.
    if (item.widget) item.widget->setGeometry(Place(item.design, item.anchor, designSize_, panel->size()));
  }
}

void AnchorLayout::NoteGeometry(const QWidget* panel, const QWidget* child) {
  for (Item& item : items_) {
    if (item.widget == child) {
      // With a design width of 400 and a panel now 500 wide, an "r" child moved to x 450 is stored
      // as 350.
      item.design = Unplace(child->geometry(), item.anchor, designSize_, panel->size());
    }
  }
}

}  // namespace torix
