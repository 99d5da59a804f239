// The material dialog in its reference-plane guise shows one short distance field under a long
// caption: the window manager cuts a caption wider than the window, so the dialog grows to it.
#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include "project/deembed_planes.h"
#include "project/ui/project_dialogs.h"

namespace quelmar {
namespace {

class MeasuringHost : public TDeEmbeddingPlaneHost {
public:
  TMyShape* SelectedShape() override { return nullptr; }
  int ShowModal(TResistDlg1&) override {
    MaterialDialog dialog;
    dialog.Pull();
    dialog.show();
    QApplication::processEvents();
    title = dialog.windowTitle();
    QFont bold = dialog.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The caption in the window manager's bold font, beside at least its close and minimise boxes.
    needed = metrics.horizontalAdvance(title) + 4 * metrics.height();
    width = dialog.width();
    return 2;
  }
  QString title;
  int needed = 0, width = 0;
};

TEST(MaterialDialog, ReferencePlaneDialogIsAsWideAsItsCaption) {
  for (int side = 0; side < 4; ++side) {
    MeasuringHost host;
    EditReferencePlane(host, side);
    SCOPED_TRACE(host.title.toStdString());
    EXPECT_TRUE(host.title.startsWith("Plane reference distance for "));
    EXPECT_GE(host.width, host.needed);
  }
}

} // namespace
} // namespace quelmar
