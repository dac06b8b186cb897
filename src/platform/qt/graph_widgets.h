// Pieces every explorable graph of the program shares, the main window's and
// the recording viewer's alike, so both look and ask the same way.
#pragma once

#include <QBrush>
#include <QDialog>
#include <QFileDialog>
#include <QMargins>
#include <QPen>
#include <QString>
#include <QWidget>
#include <qcustomplot.h>

namespace torix {

// The read-out box in the top right corner of the plot, hidden until the
// pointer is over a point.
inline QCPItemText* MakeGraphReadout(QCustomPlot* plot) {
  auto* text = new QCPItemText(plot);
  text->setLayer(QStringLiteral("overlay"));
  text->setClipToAxisRect(false);
  text->position->setType(QCPItemPosition::ptAxisRectRatio);
  text->position->setCoords(1.0, 0.0);
  text->setPositionAlignment(Qt::AlignTop | Qt::AlignRight);
  text->setPadding(QMargins(3, 1, 3, 1));
  text->setBrush(QBrush(QColor(255, 255, 255, 220)));
  text->setPen(QPen(Qt::gray));
  QFont font = plot->font();
  font.setPointSizeF(font.pointSizeF() * 0.85);
  text->setFont(font);
  text->setVisible(false);
  return text;
}

// Asks where a graph goes (its CSV is written beside the PNG); empty when the
// user cancels.
inline QString AskGraphPngPath(QWidget* parent, const QString& suggestedPath) {
  QFileDialog dialog(parent, QStringLiteral("Save graph"), suggestedPath,
                     QStringLiteral("PNG picture, data beside it as CSV (*.png)"));
  // Qt's own dialog: the same on every desktop, like the program's other file dialogs.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("png"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

}  // namespace torix
