/*
 * Builds a modal box with one text field per axis, waits until it closes, then has the three texts
 * evaluated into the caller's factors.
 */
#include "glviews/ui/magnification_dialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/number_text.h"

namespace quelmar {

void ShowMagnificationDialog(QWidget* parent, TMagFactors& factors) {
  QDialog dialog(parent);
  dialog.setObjectName("DlgMagnification");
  dialog.setWindowTitle("Scale Dimensions by Magnification Factors");
  auto* grid = new QGridLayout(&dialog);
  QLineEdit* edits[3];
  const char* names[3] = {"Ex", "Ey", "Ez"};
  const double values[3] = {factors.x, factors.y, factors.z};
  for (int i = 0; i < 3; ++i) {
    // 'x' + i gives x, y and z for i = 0, 1 and 2; the labels take the even columns, the fields
    // the odd ones.
    grid->addWidget(new QLabel(QString("%1:").arg(QChar('x' + i)), &dialog), 0, 2 * i);
    edits[i] =
        new QLineEdit(QString::fromStdString(FloatToStrF(values[i], FloatFormat::General, 8, 5)), &dialog);
    edits[i]->setObjectName(names[i]);
    grid->addWidget(edits[i], 0, 2 * i + 1);
  }
  auto* ok = new QPushButton("Ok", &dialog);
  ok->setObjectName("BOk");
  ok->setDefault(true);
  grid->addWidget(ok, 1, 5);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  dialog.exec();
  // The fields belong to the dialog, which lives until this function returns, so their texts can
  // still be read after it has closed.
  GetMagFactors(edits[0]->text().toStdString(), edits[1]->text().toStdString(),
                edits[2]->text().toStdString(), factors);
}

} // namespace quelmar
