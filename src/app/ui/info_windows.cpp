/*
 * Builds the program's small information windows: the About box, the new-version dialog, the
 * memory figures, the calculator, the project description editor, the splash and the start-up
 * notice. The widgets hold little state of their own: what the user enters is written into model
 * objects, and a pull copies the models' values back into the widgets. Links take one path, from a
 * model function that may answer with an empty string to OpenLink. InstallInfoWindows registers
 * makers for five of the windows with the frame, together with their menu commands and hooks,
 * while ShowStartupWindows runs the other two in event loops of their own.
 */
#include "app/ui/info_windows.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "app/description_window.h"
#include "app/info_windows.h"
#include "app/ui/folder_bound_document.h"
#include "app/ui/help_service.h"
#include "editor/edit_shape_window.h"
#include "editor/ui/update_fetch.h"
#include "frame/ui/hide_on_close.h"
#include "frame/ui/main_window.h"
#include "frame/ui/model_binding.h"
#include "frame/ui/print_preview_window.h"
#include "frame/ui/slot_guard.h"
#include "frame/ui/window_frame.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/print_preview.h"
#include "project/result_window_commands.h"

namespace quelmar {

namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// A label that looks and acts as a link (navy, underlined, hand cursor); a click opens what
// `link` returns, when the model allows it.
QLabel* LinkLabel(const char* name, QWidget* parent, std::function<std::string()> link) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  // Link texts may come from a server's reply: shown as they are, never as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet("color: navy; text-decoration: underline;");
  label->setCursor(Qt::PointingHandCursor);
  // QLabel has no signal for a plain click, so a filter watches for the mouse release. `link` is
  // called at that moment, not when the label is made, so the click opens what the model holds by
  // then. Returning false lets the label handle the event too.
  struct Clicks : QObject {
    std::function<std::string()> link;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::MouseButtonRelease) RunGuarded([this] { OpenLink(link()); });
      return false;
    }
  };
  auto* clicks = new Clicks;
  // The label owns the filter, so the two go away together.
  clicks->setParent(label);
  clicks->link = std::move(link);
  label->installEventFilter(clicks);
  return label;
}

// The program's picture: the tray ring on a white square.
QPixmap ProgramPicture(int size) {
  // Measures follow `size`, so one drawing serves the 48, 64 and 120 pixel uses. At 64 the pen is
  // 64 / 8 = 8 wide and the ring's box starts at 11.52 and is 40.96 across, which leaves white
  // around the stroke.
  QPixmap picture(size, size);
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(30, 60, 140), size / 8));
  p.drawEllipse(QRectF(size * 0.18, size * 0.18, size * 0.64, size * 0.64));
  p.setPen(QPen(QColor(250, 190, 40), size / 8));
  // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: the arc
  // starts at 45 degrees and spans 90, so it covers the top quarter of the ring.
  p.drawArc(QRectF(size * 0.18, size * 0.18, size * 0.64, size * 0.64), 45 * 16, 90 * 16);
  return picture;
}

// The description's editor: its rich text comes from a file anyone may have written, so it loads
// pictures only through the model (the project's folder, regular files, a size cap, a cap on the
// pixels of all its pictures, read from each picture's header before it is decoded) and nothing
// else. A refused picture still gets an image, an empty one: a null answer would have Qt load the
// name itself, and a FIFO or a device named so would block or flood the program.
class DescriptionEditor : public QTextEdit {
public:
  using QTextEdit::QTextEdit;

protected:
  QVariant loadResource(int type, const QUrl& name) override {
    if (type != QTextDocument::ImageResource) return QVariant(QString());
    QImage image;
    // Names with another scheme, such as http: or data:, skip this block and end as the empty
    // picture. A name without a scheme or with file: is passed on, and the model decides whether
    // it may be read.
    if (name.scheme().isEmpty() || name.isLocalFile()) {
      std::string bytes;
      const QString path = name.isLocalFile() ? name.toLocalFile() : name.path();
      if (FormDescription.LoadImage(path.toStdString(), bytes) == 0) {
        // fromRawData does not copy: `bytes` has to outlive the array, the buffer and the reader,
        // which is why they share this block.
        QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // A picture whose header gives no size cannot be counted: it is not decoded either.
        const QSize size = reader.size();
        // The order of the tests matters: an invalid size never reaches the model's count, and
        // read(), which decodes the pixels, runs only after the model has accepted the width and
        // height.
        if (size.isValid() && FormDescription.TakePicturePixels(name.toString().toStdString(),
                                                                static_cast<std::uint64_t>(size.width()),
                                                                static_cast<std::uint64_t>(size.height())))
          image = reader.read();
      }
    }
    // A refused name, a failed load, a header without a size, a refused pixel count and a failed
    // decode all arrive here as a null image.
    if (image.isNull()) {
      image = QImage(1, 1, QImage::Format_ARGB32);
      image.fill(Qt::transparent);
    }
    return image;
  }
};

// Hands back the label it was given, so that making, naming and placing a label fit into one
// expression.
QLabel* Named(QLabel* label, const char* name) {
  label->setObjectName(name);
  return label;
}

} // namespace

// The labels and menu commands of this file that open a link end here. StrictMode makes QUrl
// reject a malformed address, where its default mode would try to repair it.
void OpenLink(const std::string& link) {
  if (link.empty()) return; // refused by the model
  QDesktopServices::openUrl(QUrl(Q(link), QUrl::StrictMode));
}

// ---------------------------------------------------------------- About
AboutBoxWindow::AboutBoxWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  // Static, so the link lambdas below can use it without a capture and it is still there whenever
  // a click comes.
  static const TAboutBox model;
  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  auto* icon = Named(new QLabel(panel), "ProgramIcon");
  icon->setPixmap(ProgramPicture(64));
  auto* product = Named(new QLabel(Q(model.ProductName), panel), "ProductName");
  QFont bold = product->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  product->setFont(bold);
  auto* url = LinkLabel("URL", panel, [] { return model.URLClick(); });
  url->setText(Q(model.URL));
  auto* email = LinkLabel("email", panel, [] { return model.emailClick(); });
  email->setText(Q(model.email));
  auto* grid = new QGridLayout(panel);
  // The picture takes column 0 of the first three rows. The product, version and bit texts span
  // columns 1 and 2, which the two link rows use separately for a caption and its link.
  grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
  grid->addWidget(product, 0, 1, 1, 2);
  grid->addWidget(Named(new QLabel(Q(model.Version), panel), "Version"), 1, 1, 1, 2);
  grid->addWidget(Named(new QLabel(Q(model.labbit), panel), "labbit"), 2, 1, 1, 2);
  grid->addWidget(new QLabel("URL", panel), 3, 1);
  grid->addWidget(url, 3, 2);
  grid->addWidget(new QLabel("e-mail", panel), 4, 1);
  grid->addWidget(email, 4, 2);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKButton");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  // The dialog keeps to the size its layout asks for, and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// ---------------------------------------------------------------- new version
namespace {
// One model shared by the dialog's link lambdas and its bindings. Show overwrites it as a whole,
// so the texts and the links of an earlier call do not linger.
TDialogDownload DialogDownload;
}

// Only the fixed sentences are set here. The link texts and the visibility of the program-file
// lines are registered with the binding and filled in by the pull in Show.
DialogDownloadWindow::DialogDownloadWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("DialogDownload");
  setWindowTitle("Brenvik: new version available");
  binding_ = new ModelBinding(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("There is a new version available you can download it from", this));
  // The text shown and the address opened come from the same model field. A click passes that
  // field through LinkToOpen, and an empty answer opens nothing.
  auto* full = LinkLabel("LabDownloadFull", this,
                         [] { return TDialogDownload::LinkToOpen(DialogDownload.LabDownloadFull); });
  layout->addWidget(full);
  auto* exeText =
      Named(new QLabel("Alternatively you can download and replace only the main exe file from", this),
            "LabInfoExe");
  layout->addWidget(exeText);
  auto* exe = LinkLabel("LabDownloadExe", this,
                        [] { return TDialogDownload::LinkToOpen(DialogDownload.LabDownloadExe); });
  layout->addWidget(exe);
  layout->addWidget(new QLabel("Information about the new version: click on", this));
  auto* info = LinkLabel("LabInformation", this,
                         [] { return TDialogDownload::LinkToOpen(DialogDownload.LabInformation); });
  layout->addWidget(info);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  binding_->Label(full, [] { return DialogDownload.LabDownloadFull; });
  binding_->Label(exe, [] { return DialogDownload.LabDownloadExe; });
  binding_->Label(info, [] { return DialogDownload.LabInformation; });
  // The sentence and the link it introduces follow the same flag, so neither is shown without the
  // other.
  binding_->Visible(exeText, [] { return DialogDownload.ProgramOnlyVisible; });
  binding_->Visible(exe, [] { return DialogDownload.ProgramOnlyVisible; });
}

// Fills the model, pulls it into the labels and then blocks until the dialog is closed; the pull
// has to come before exec(), or the user would see the earlier texts. The braces assign by
// position, and as the first three values are strings alike, swapping two of them would still
// compile.
void DialogDownloadWindow::Show(const std::string& full, const std::string& exe,
                                const std::string& information, bool programOnly) {
  DialogDownload = {full, exe, information, programOnly};
  binding_->Pull();
  exec();
}

// ---------------------------------------------------------------- system information
SysInfoWindow::SysInfoWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("FmSysInfo");
  setWindowTitle("System Info");
  binding_ = new ModelBinding(this);
  auto* group = new QGroupBox("Memory Requirements", this);
  group->setObjectName("GrMemory");
  auto* column = new QVBoxLayout(group);
  // Each row pairs a label's object name with the model field it shows, and the loop below makes
  // and binds the label. Another figure needs only another row.
  const std::pair<const char*, std::string TFmSysInfo::*> labels[] = {
      {"LabSize", &TFmSysInfo::LabSize},
      {"Labphysfremem", &TFmSysInfo::Labphysfremem},
      {"LabFreevirtmem", &TFmSysInfo::LabFreevirtmem},
      {"LabTotPhysmem", &TFmSysInfo::LabTotPhysmem},
      {"labtotvirtmem", &TFmSysInfo::labtotvirtmem}};
  for (const auto& [name, field] : labels) {
    auto* label = Named(new QLabel(group), name);
    column->addWidget(label);
    // The init-capture copies the member pointer, because `labels` is local to the constructor
    // while the binding keeps this function for later pulls.
    binding_->Label(label, [field = field] { return FmSysInfo.*field; });
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  resize(420, 180);
}

// The model's FormActivate runs before the pull, so the labels show what it has just put into the
// model. It is guarded, and the pull follows in either case.
void SysInfoWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  RunGuarded([] { FmSysInfo.FormActivate(); });
  binding_->Pull();
}

void SysInfoWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Qt sends this event on losing the activation as well as on gaining it; the second test keeps
  // the refresh to the gain.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    RunGuarded([] { FmSysInfo.FormActivate(); });
    binding_->Pull();
  }
}

// ---------------------------------------------------------------- calculator
// A tool window stays above the program's frame. Not above every window: the program's own
// message boxes, parented to the frame, would open hidden behind it and block the program.
CalculatorWindow::CalculatorWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("FmCalculator");
  setWindowTitle("Calculator");
  binding_ = new ModelBinding(this);
  auto* group = new QGroupBox("Quick Calculator", this);
  group->setObjectName("GrCalculator");
  expressions_ = new QPlainTextEdit(group);
  expressions_->setObjectName("MemoExpression");
  auto* results = new QPlainTextEdit(group);
  results->setObjectName("MemoResult");
  results->setReadOnly(true);
  results->setStyleSheet("color: maroon;");
  auto* evaluate = new QPushButton("Evaluate Expressions", group);
  evaluate->setObjectName("BEvaluate");
  evaluate->setDefault(true);
  auto* help = new QPushButton("&Help", group);
  help->setObjectName("BHelp");
  auto* memos = new QHBoxLayout;
  memos->addWidget(expressions_);
  memos->addWidget(results);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(evaluate);
  buttons->addStretch();
  buttons->addWidget(help);
  auto* column = new QVBoxLayout(group);
  column->addLayout(memos);
  column->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  // The text must be in the model before MemoExpressionExit works on it. The button and the memo's
  // loss of focus share this function, so both give the same results.
  const auto run = [this] {
    FmCalculator.MemoExpression = expressions_->toPlainText().toStdString();
    FmCalculator.MemoExpressionExit();
  };
  binding_->Click(evaluate, run);
  struct FocusOut : QObject {
    std::function<void()> run;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::FocusOut) RunGuarded(run);
      return false;
    }
  };
  auto* exit = new FocusOut;
  // The filter is owned by the memo, itself inside this window, so the captured `this` stays valid
  // as long as the filter can be called.
  exit->setParent(expressions_);
  exit->run = [this, run] {
    run();
    // A loss of focus does not come through the binding, so the pull that shows the new results is
    // asked for here.
    binding_->Pull();
  };
  expressions_->installEventFilter(exit);
  // The result memo is rewritten whole on a pull, one model entry to a line, so results of
  // expressions since removed do not stay behind.
  binding_->OnPull([results] {
    QStringList lines;
    for (const std::string& line : FmCalculator.MemoResult)
      lines << Q(line);
    results->setPlainText(lines.join('\n'));
  });
  resize(420, 220);
}

// The model's flag and the hook are driven from the show and hide events rather than from the
// command that toggles the window, so they also follow a window hidden in some other way. The flag
// is set first, so a hook that reads it finds the new state.
void CalculatorWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FmCalculator.Visible = true;
  if (VisibilityChanged) VisibilityChanged(true);
}

void CalculatorWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  FmCalculator.Visible = false;
  if (VisibilityChanged) VisibilityChanged(false);
}

// ---------------------------------------------------------------- project description
DescriptionWindow::DescriptionWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("FormDescription");
  setWindowTitle("Project Description");
  edit_ = new DescriptionEditor(this);
  edit_->setObjectName("RichEdit1");
  edit_->setAcceptRichText(true);
  auto* bar = new QMenuBar(this);
  const auto add = [this](QMenu* menu, const char* name, const char* caption, std::function<void()> run,
                          const char* shortcut = nullptr) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (shortcut) {
      a->setShortcut(QKeySequence(shortcut));
      // The keys act only while the focus is inside this window. With Qt's default context they
      // would hold for the whole top-level window and compete with the same keys of other
      // documents in it.
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    connect(a, &QAction::triggered, this, [run] { RunGuarded(run); });
  };
  QMenu* file = bar->addMenu("&File");
  add(file, "Save1", "&Save Description", [] { FormDescription.Save1Click(); });
  add(file, "Print1", "Print", [this] { Print1Click(); });
  QMenu* editMenu = bar->addMenu("&Edit");
  add(
      editMenu, "Copy1", "Copy", [this] { edit_->copy(); }, "Ctrl+C");
  add(
      editMenu, "Cut1", "Cut", [this] { edit_->cut(); }, "Ctrl+X");
  add(
      editMenu, "Paste1", "Paste", [this] { edit_->paste(); }, "Ctrl+V");
  QMenu* format = bar->addMenu("F&ormat");
  add(format, "Font1", "F&ont", [this] { Font1Click(); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(bar);
  layout->addWidget(edit_);
  // Focus given to the window goes on to the editor, so the user can type at once.
  setFocusProxy(edit_);
  connect(edit_, &QTextEdit::textChanged, this, [this] {
    // Pull also fires textChanged; without the test, loading a description would write it straight
    // back into the model as if the user had edited it. What goes back is HTML even when the text
    // came in as plain text, since the editor may have added formatting.
    if (!pulling_) RunGuarded([this] { FormDescription.SetText(edit_->document()->toHtml().toStdString()); });
  });
  // The hook is a single slot, so the model notifies one description window at a time: the one
  // made last.
  FormDescription.Changed = [this] { Pull(); };
  // destroyed is emitted from QObject's destructor, when this window's own members are already
  // gone. `this` may serve there only as the key of the registration, never to reach a member.
  connect(this, &QObject::destroyed, [this] {
    FormDescription.Changed = nullptr;
    fmPrintPreview.UnregisterPageGenerator(this);
  });
  Pull();
}

// Replaces the editor's whole content with the model's text. The flag is up while that happens, so
// the textChanged handler ignores the change.
void DescriptionWindow::Pull() {
  pulling_ = true;
  // While the model is marked Partial, typing, Cut and Paste have no effect in the editor, so they
  // cannot replace the model's text with what is shown here.
  edit_->setReadOnly(FormDescription.Partial);
  // Only the Html format is read as markup. In another format a "<b>" appears as those three
  // characters.
  if (FormDescription.Format == TDescriptionFormat::Html)
    edit_->setHtml(Q(FormDescription.RichEdit1));
  else
    edit_->setPlainText(Q(FormDescription.RichEdit1));
  pulling_ = false;
}

void DescriptionWindow::Font1Click() {
  // Name, size, colour and style of the selection in; the four applied to the selection on OK.
  const QTextCharFormat current = edit_->currentCharFormat();
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, current.font(), this, "Font");
  if (!ok) return;
  // Starts empty because a merge changes only the properties that are set: a background or a link
  // in the selection survives.
  QTextCharFormat chosen;
  chosen.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
  // Set one by one because the call above copies only what the chosen font states explicitly. A
  // bold selection turned back to normal has to carry a weight, or the merge would leave it bold.
  chosen.setFontFamilies({font.family()});
  chosen.setFontPointSize(font.pointSizeF());
  chosen.setFontWeight(font.weight());
  chosen.setFontItalic(font.italic());
  chosen.setFontUnderline(font.underline());
  chosen.setFontStrikeOut(font.strikeOut());
  // The font dialog is given only a font, so the colour at the cursor is carried along, if the
  // text there has one of its own.
  if (current.hasProperty(QTextFormat::ForegroundBrush)) chosen.setForeground(current.foreground());
  // Applies to the selection, or without one to what is typed next.
  edit_->mergeCurrentCharFormat(chosen);
}

void DescriptionWindow::Print1Click() {
  PrintPreviewWindow& preview = ThePrintPreview();
  preview.show();
  preview.raise();
  // Gives the preview a way to have the pages made again by calling this same method. The entry is
  // keyed by this window and removed when the window is destroyed.
  fmPrintPreview.RegisterPageGenerator(this, [this] { Print1Click(); });
  const TPageSetup& page = fmPrintPreview.Page;
  // 20 mm from the left and top edges, 5 mm from the right and bottom ones.
  const QRect area(page.MmToPixels(20), page.MmToPixels(20), page.PageRect().Width() - page.MmToPixels(25),
                   page.PageRect().Height() - page.MmToPixels(25));
  // A copy, because setting a page size lays the text out anew, which the editor on the screen
  // must not show. It also keeps the pages consistent if the text is edited while events are
  // processed between them.
  std::unique_ptr<QTextDocument> document(edit_->document()->clone());
  // The document lays out in screen pixels (96 per inch); the page has Dpi of them per inch.
  const double scale = page.Dpi / 96.0;
  // The printable area in the document's own units. At 300 dots per inch the scale is 3.125, so an
  // area 2000 pixels wide holds lines of 640 units.
  const QSizeF pageInDocument(area.width() / scale, area.height() / scale);
  document->setPageSize(pageInDocument);
  document->documentLayout(); // lays out the pages
  // An empty description still gives one page.
  const int pages = std::max(1, document->pageCount());
  preview.BeginDoc();
  // Closes the preview's document on every way out of the loop, also when drawing a page throws.
  struct EndDoc {
    PrintPreviewWindow& p;
    ~EndDoc() { p.EndDoc(); }
  } ending{preview};
  for (int k = 0; k < pages; ++k) {
    QPainter& p = preview.NewPage();
    // The painter belongs to the preview, so its state is put back after each page. The order of
    // the steps counts: the margin is moved in page pixels, before the scaling, and the page shift
    // after it in document units.
    p.save();
    p.translate(area.topLeft());
    p.scale(scale, scale);
    // Pages lie one below the other in the document. With a page height of 1000 units, page k = 2
    // is the band from 2000 to 3000, moved up by 2000 to the top of the area; the rectangle below
    // limits the drawing to that band.
    p.translate(0, -k * pageInDocument.height());
    document->drawContents(&p, QRectF(QPointF(0, k * pageInDocument.height()), pageInDocument));
    p.restore();
    ProcessMessages();
  }
}

// ---------------------------------------------------------------- splash, start-up information
SplashWindow::SplashWindow() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("SplashForm");
  static const TSplashForm model;
  QPixmap picture(480, 300);
  picture.fill(QColor(30, 60, 140));
  {
    // The block ends the painter before the finished picture is copied into the label.
    QPainter p(&picture);
    p.drawPixmap(24, 24, ProgramPicture(120));
    p.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(22);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(160, 50, 300, 80), Qt::AlignLeft | Qt::AlignVCenter, "Orlix");
  }
  auto* image = Named(new QLabel(this), "Image1");
  image->setPixmap(picture);
  image->move(0, 0);
  image->resize(picture.size());
  // Ten pixels narrower than the picture: the window is 470 wide and the picture's right edge is
  // cut off.
  setFixedSize(picture.width() - 10, picture.height());
  QFont bold = font();
  bold.setBold(true);
  auto* version = Named(new QLabel(Q(model.Label1), this), "Label1");
  auto* bits = Named(new QLabel(Q(model.labbit), this), "labbit");
  for (QLabel* l : {version, bits}) {
    l->setFont(bold);
    l->setStyleSheet("color: white; background: transparent;");
    l->adjustSize();
  }
  // Needs the fixed size set above and the labels' adjusted widths. A text 100 pixels wide starts
  // at 470 - 100 - 20 = 350; the two rows are at 300 - 60 = 240 and 300 - 36 = 264.
  version->move(width() - version->width() - 20, height() - 60);
  bits->move(width() - bits->width() - 20, height() - 36);
}

StartupInfoDialog::StartupInfoDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("FmInfo");
  setWindowTitle("Information");
  setStyleSheet("QDialog { background: white; border: 1px solid gray; }");
  auto* text = new QTextEdit(this);
  text->setObjectName("RichEdit1");
  text->setReadOnly(true);
  text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  TFmInfo notice;
  // Fills the notice's text and folder; when the text stays empty the built-in welcome is shown.
  notice.FormCreate();
  if (!notice.RichEdit1.empty()) {
    // The notice file's own text, with its pictures from its own folder and nothing else.
    text->setDocument(new FolderBoundDocument(notice.RichEdit1Folder, text));
    // Has to follow setDocument: the text goes into the document the editor holds at that moment,
    // and that document answers for the pictures.
    text->setHtml(
        QString::fromUtf8(notice.RichEdit1.data(), static_cast<qsizetype>(notice.RichEdit1.size())));
  } else {
    text->setHtml("<p><b>Welcome to Orlix.</b></p>"
                  "<p>The methods of this simulator rest on the published work on the method of moments for "
                  "layered and shielded planar structures: the spectral-domain Green's functions of a "
                  "stratified box, the Galerkin formulation with rooftop basis functions on a uniform mesh, "
                  "and the de-embedding of the ports by calibration standards.</p>"
                  "<p>If this program helps your research, please cite those publications in your own.</p>");
  }
  text->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* popup = new QMenu(text);
  popup->setObjectName("PopupMenu1");
  QAction* copy = popup->addAction("copy");
  copy->setObjectName("copy1");
  connect(copy, &QAction::triggered, text, &QTextEdit::copy);
  // A scroll area reports the position relative to its viewport, so the viewport does the mapping
  // to the screen.
  connect(text, &QWidget::customContextMenuRequested, popup,
          [text, popup](const QPoint& at) { popup->popup(text->viewport()->mapToGlobal(at)); });
  auto* icon = Named(new QLabel(this), "ProgramIcon");
  icon->setPixmap(ProgramPicture(48));
  dontShow_ = new QCheckBox("Do not show any more", this);
  dontShow_->setObjectName("cbDontShow");
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("Bok");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] {
    RunGuarded([this] {
      // A fresh model carries just the tick to BokClick. An error code from it goes to the message
      // log.
      TFmInfo model;
      model.cbDontShow = dontShow_->isChecked();
      if (const int code = model.BokClick(); code != 0) LogAdd("Error: " + IOErrorMessage(code));
    });
    // Outside the guard, so the dialog closes even when the choice could not be stored.
    accept();
  });
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addWidget(text);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(dontShow_);
  bottom->addStretch();
  bottom->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(bottom);
  resize(520, 300);
}

// Shows the two windows one after the other and returns when the last is gone: the splash after
// its timer, the notice when the user closes it. Each runs a local event loop, so the
// application's main loop need not be running yet.
void ShowStartupWindows(bool splash, bool startupInfo) {
  if (splash) {
    SplashWindow window;
    // On a 1920 by 1080 screen the centre is (959, 539) and that of the 470 by 300 splash (234,
    // 149), so it goes to (725, 390). Without a screen it is not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      window.move(screen->geometry().center() - window.rect().center());
    window.show();
    TSplashForm model;
    QEventLoop wait;
    // The loop is the timer's context object. If it ends early, say because the application quits,
    // the timer cannot call into locals that no longer exist.
    QTimer::singleShot(TSplashForm::Timer1Interval, &wait, [&] {
      model.Timer1Timer();
      wait.quit();
    });
    wait.exec();
  }
  if (startupInfo) {
    StartupInfoDialog info;
    info.exec();
  }
}

// ---------------------------------------------------------------- installation
namespace {
// A window of its own opens over the middle of the main window the first time, not over the
// menu bar at the screen's corner.
void ShowCentredOnce(QWidget* window, QWidget* main) {
  // The mark is kept on the window itself, so later calls leave it where the user put it. Without
  // a main window it is shown unplaced and unmarked, and a later call can still centre it.
  if (!window->property("placed").toBool() && main) {
    // The size has to be settled before the position is worked out: at 420 by 220 over a centre of
    // (900, 500) the window's corner goes to (690, 390).
    window->adjustSize();
    const QRect frame = main->frameGeometry();
    window->move(frame.center() - QPoint(window->width() / 2, window->height() / 2));
    window->setProperty("placed", true);
  }
  window->show();
  window->raise();
  window->activateWindow();
}
} // namespace

// Each maker creates its window, connects it to its commands or hooks and returns it to the frame.
// The makers hold `frame` by reference, so it must outlive them.
void InstallInfoWindows(WindowFrame& frame) {
  frame.InstallWindow("TFmCalculator", [&frame] {
    auto* calculator = new CalculatorWindow(frame.Main());
    calculator->installEventFilter(new HideOnClose(calculator));
    MainWindow* main = frame.Main();
    calculator->VisibilityChanged = [main](bool visible) {
      // The button's pressed state and the item's tick follow the window, however it was closed.
      FmEditShape.Control("ToolBCalculator").Checked = visible;
      // The menu may lack this entry. setChecked emits toggled but not triggered, so bringing the
      // tick up to date does not count as the user choosing the item.
      if (QAction* entry = main->Entry("ShowCalculator1")) {
        entry->setCheckable(true);
        entry->setChecked(visible);
      }
      // Comes after the button's state is set, so whoever reacts to the notice reads the new one.
      FmEditShape.NotifyChanged();
    };
    // The command is a toggle. It does not touch the tick or the button itself; the show or hide
    // event does that through VisibilityChanged.
    frame.InstallWindowCommand("ShowCalculator1", calculator, [calculator, main] {
      if (calculator->isVisible())
        calculator->hide();
      else
        ShowCentredOnce(calculator, main);
    });
    return calculator;
  });
  frame.InstallWindow("TDialogDownload", [&frame] {
    auto* download = new DialogDownloadWindow(frame.Main());
    // The update check runs only when the user asks; a newer version fills this dialog.
    ShowNewVersionHook = [download](QWidget*, const TUpdateCheckResult& result) {
      download->Show(result.Reply.FullDownload, result.Reply.ProgramDownload, result.Reply.Information,
                     result.OfferProgramFile);
    };
    // The hook is global and holds a bare pointer to the dialog, so it is emptied when the dialog
    // goes.
    QObject::connect(download, &QObject::destroyed, [] { ShowNewVersionHook = nullptr; });
    frame.InstallWindowCommand("Checkoutforupdates1", download,
                               [main = frame.Main()] { CheckForUpdates(main); });
    return download;
  });
  frame.InstallWindow("TFmSysInfo", [&frame] {
    auto* info = new SysInfoWindow(frame.Main());
    info->installEventFilter(new HideOnClose(info));
    frame.InstallWindowCommand("SystemInfo1", info,
                               [info, main = frame.Main()] { ShowCentredOnce(info, main); });
    return info;
  });
  frame.InstallWindow("TFormDescription", [&frame] {
    auto* description = new DescriptionWindow();
    // The window is made without a parent and gets its place through the sub-window made here,
    // which is what the command below shows and raises.
    QMdiSubWindow* sub = frame.Main()->AddChild(description);
    sub->resize(480, 320);
    sub->setProperty(kNeedWidthProperty, 240); // its menu bar and some thirty characters a line
    sub->show();                               // visible from its creation
    MainWindow* main = frame.Main();
    frame.InstallWindowCommand("Projectdescription1", description, [sub, main] {
      sub->showNormal();
      sub->show();
      // In front even when the area still counts it active from before its close box hid it.
      sub->raise();
      main->MdiArea()->setActiveSubWindow(sub);
      sub->widget()->setFocus();
    });
    return description;
  });
  frame.InstallWindow("TAboutBox", [&frame] {
    auto* about = new AboutBoxWindow(frame.Main());
    // "&About" is the core wiring's command; it shows the box through this hook.
    ResultWindows.AboutBox = [about] { about->exec(); };
    // As with the update hook, the pointer held by the hook must not outlast the box.
    QObject::connect(about, &QObject::destroyed, [] { ResultWindows.AboutBox = nullptr; });
    // The maker's pages, through the same check as the About box's links.
    frame.InstallWindowCommand("LinktoBrenvikmainpage1", about, [] { OpenLink(TAboutBox().URLClick()); });
    frame.InstallWindowCommand("Sendfeedbackorreportaproblem1", about,
                               [] { OpenLink(TAboutBox().emailClick()); });
    return about;
  });
}

} // namespace quelmar
