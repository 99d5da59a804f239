// Picture of the script window paused in the debugger: a script stops at its breakpoint, steps
// over two lines, and the window is saved as TEditForm.png in the folder given as the first
// argument, then the script is reset. Fails (non-zero status, reason on stderr) when the
// picture cannot be saved or is next to one colour, the breakpoint line is not red or the active line not
// blue.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTextBlock>

#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "screenshot_checks.h"
#include "scripthost/ui/script_editor_widget.h"
#include "scripthost/ui/script_window.h"

namespace {

int Fail(const char* reason) {
  return quelmar::screenshot::Fail("script_window_screenshot", reason);
}

// The colour in the middle of the text-free right part of a line of the editor, in the picture.
QRgb LineColour(const QImage& picture, quelmar::ScriptWindow& window, int line) {
  quelmar::ScriptEditorWidget* e = window.Editor();
  const QRectF r = e->LineRect(line);
  const QPoint inViewport(e->viewport()->width() - 20, static_cast<int>(r.center().y()));
  const QPoint at = e->viewport()->mapTo(&window, inViewport) * picture.devicePixelRatio();
  return picture.pixel(at);
}

} // namespace

int main(int argc, char** argv) {
  using namespace quelmar;
  if (argc < 2) return Fail("usage: script_window_screenshot <picture folder>");
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QApplication application(argc, argv);
  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
  SetUnattended(true);
  if (!QDir().mkpath(folder)) return Fail("cannot create the picture folder");

  ScriptWindow window;
  window.Editor()->setPlainText("program Sweep;\n"
                                "var i: integer; s: double; z, w: Complesso;\n"
                                "begin\n"
                                "  s := 0;\n"
                                "  z.Re := 1; z.Im := 0.5;\n"
                                "  for i := 1 to 10 do\n"
                                "    s := s + i * 0.5;            { sum of halves }\n"
                                "  CMULT(z, z, w);\n"
                                "  Writeln('s = ' + FloatToStr(s));\n"
                                "end.");
  window.Editor()->document()->setModified(false);
  window.Editor()->setTextCursor(QTextCursor(window.Editor()->document()->findBlockByNumber(3)));
  window.Model().BreakPointMenuClick();
  window.show();
  screenshot::Settle(20);

  int status = 0;
  int pauses = 0;
  window.Model().WaitForEvent = [&] {
    if (window.Model().ActiveLine() != 6) {
      if (++pauses > 10) window.Model().Reset1Click();
      window.Model().StepOverClick();
      return;
    }
    screenshot::Settle(20);
    const QImage picture = window.grab().toImage();
    if (!picture.save(folder + "/TEditForm.png", "PNG"))
      status = Fail("cannot save the picture");
    else if (screenshot::ColourCount(picture) < 8)
      status = Fail("the picture is next to one colour");
    else if (LineColour(picture, window, 4) != QColor(Qt::red).rgb())
      status = Fail("the breakpoint line is not red");
    else if (LineColour(picture, window, 6) != QColor(Qt::blue).rgb())
      status = Fail("the active line is not blue");
    window.Model().Reset1Click();
  };
  window.Model().Run2Click();
  if (status == 0 && pauses > 10) return Fail("the script never reached line 6");
  return status;
}
