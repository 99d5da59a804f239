/*
 * Plays media files inside an MDI document, using Qt's multimedia player. A press or menu command
 * goes from the window to its TFmAviPlayer model, which works through QtMediaControl; decoded
 * frames travel from the player to a sink and are painted by VideoPicture. The state line follows
 * both the model's Changed hook and the player's own signals. Failures in the control are thrown
 * as exceptions, and the window's slots run inside RunGuarded. Before the first player is made,
 * the GStreamer elements it needs are checked once per process.
 */
#include "netdata/ui/media_player_window.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <stdexcept>

#include "frame/ui/main_window.h"
#include "frame/ui/project_folder_path.h"
#include "frame/ui/slot_guard.h"

namespace quelmar {

namespace {

constexpr int kOpenTimeoutMs = 5000;
constexpr qint64 kDefaultFrameMs = 40; // 25 frames a second when the file does not say

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Minutes are not folded into hours, and tenths are cut off, not rounded: 83450 ms gives "1:23.4",
// and 3725000 ms gives "62:05.0".
std::string TimeText(qint64 ms) {
  const qint64 s = ms / 1000;
  return QString("%1:%2.%3").arg(s / 60).arg(s % 60, 2, 10, QChar('0')).arg((ms % 1000) / 100).toStdString();
}

// Qt's GStreamer player builds its pipeline from these elements as it is made, and crashes
// (rather than failing) when one is missing: a system without GStreamer's core and base plug-ins.
// The library is asked directly, before any player exists; when it cannot be loaded, neither can
// Qt's GStreamer backend, which is then not the one in use.
std::string MissingGStreamerElements() {
  const char* backend = std::getenv("QT_MEDIA_BACKEND");
  // Only a setting that names another backend skips the check; an unset or empty variable leaves
  // GStreamer possible.
  if (backend && *backend && std::strcmp(backend, "gstreamer") != 0) return {};
  void* gst = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!gst) return {};
  using InitCheck = int (*)(int*, char***, void**);
  using FactoryFind = void* (*)(const char*);
  using Unref = void (*)(void*);
  // The functions are looked up by name with hand-written signatures, so the program needs neither
  // GStreamer's headers nor a link to it. These types must match the C functions; the void**
  // stands in for the error pointer.
  const auto initCheck = reinterpret_cast<InitCheck>(dlsym(gst, "gst_init_check"));
  const auto find = reinterpret_cast<FactoryFind>(dlsym(gst, "gst_element_factory_find"));
  const auto unref = reinterpret_cast<Unref>(dlsym(gst, "gst_object_unref"));
  std::string missing;
  // The order matters: initCheck is called only once all three pointers are known to be set. Its
  // null arguments mean no command line and no error report wanted.
  if (!initCheck || !find || !unref || !initCheck(nullptr, nullptr, nullptr)) {
    missing = "GStreamer does not start";
  } else {
    for (const char* element : {"input-selector", "queue", "identity", "videoconvert", "videoscale",
                                "audioconvert", "audioresample", "volume", "uridecodebin"}) {
      // A found factory comes with a reference that has to be released. The absent ones are
      // collected into one list, such as "queue, volume", for the message shown to the user.
      if (void* factory = find(element))
        unref(factory);
      else
        missing += (missing.empty() ? "" : ", ") + std::string(element);
    }
  }
  // GStreamer stays loaded: it cannot be initialised twice in one process.
  return missing;
}

// A one-line label that shortens its text with an ellipsis to the room it is given.
class ElidedLabel : public QLabel {
public:
  using QLabel::QLabel;
  void SetFullText(const QString& text) {
    full_ = text;
    Elide();
  }
  // Measures the full text, not the shortened one on display; otherwise a label once cut short
  // would ask only for the cut width and have no reason to grow back.
  QSize sizeHint() const override {
    return QSize(fontMetrics().horizontalAdvance(full_), QLabel::sizeHint().height());
  }

protected:
  // The text is shortened again from full_ at each new width, so widening the label brings back
  // what was cut.
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    Elide();
  }

private:
  void Elide() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, width())); }
  QString full_;
};

} // namespace

// The latest frame is kept as an image, so the widget can repaint itself at any time, also while
// paused when no new frames arrive. The sink is a child of the widget and goes with it.
VideoPicture::VideoPicture(QWidget* parent) : QWidget(parent), sink_(new QVideoSink(this)) {
  connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
    picture_ = frame.toImage();
    update();
  });
}

void VideoPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (picture_.isNull()) return;
  // The picture keeps its proportions and is centred, the rest staying black: a 1920 x 1080 frame
  // in a 640 x 400 widget is drawn at 640 x 360, 20 pixels from the top.
  const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, picture_);
}

QtMediaControl::QtMediaControl(QObject* owner, QVideoSink* display) {
  // A function-local static, so the library is examined when the first control is made and later
  // ones reuse the answer. If something is missing, no player is created and the commands throw
  // the text in unavailable_ instead.
  static const std::string missing = MissingGStreamerElements();
  if (!missing.empty()) {
    unavailable_ = "This system lacks the GStreamer plug-ins the player needs (" + missing +
                   "); install gstreamer1.0-plugins-base and gstreamer1.0-plugins-good";
    return;
  }
  player_ = new QMediaPlayer(owner);
  // The audio output is a child of the player and is deleted along with it.
  player_->setAudioOutput(new QAudioOutput(player_));
  player_->setVideoOutput(display);
  // The player keeps its last error across sources; only what the file at hand raised counts.
  QObject::connect(player_, &QMediaPlayer::errorOccurred, player_,
                   [this](QMediaPlayer::Error, const QString& message) { error_ = message.toStdString(); });
}

// Deleting the player ends its error handler, which captures this object, and also takes the
// player off its owner's list of children, so the owner does not delete it again. This requires
// the control to go before the owner's children do, as it does when it is a member of the owning
// window.
QtMediaControl::~QtMediaControl() {
  delete player_;
}

// Returns with the file named by FileName loaded and paused at its start, and throws in the other
// cases: no player, no such file, an error from the player, unusable media, or no result within
// kOpenTimeoutMs. Events are processed during the wait, so other handlers may run before this
// returns.
void QtMediaControl::Open() {
  if (!player_) throw std::runtime_error(unavailable_);
  if (!QFileInfo(Q(FileName)).isFile()) throw std::runtime_error("Cannot find the file " + FileName);
  player_->stop();
  error_.clear();
  player_->setSource(QUrl::fromLocalFile(Q(FileName)));
  // Loading runs in the background; the command waits for its outcome, keeping the windows alive.
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < kOpenTimeoutMs) {
    if (!error_.empty()) throw std::runtime_error(error_);
    switch (player_->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::EndOfMedia:
      // A stopped player hands its video sink no frame: the picture stayed black until a button
      // moved it. Paused at the start, it shows the first frame and still plays only on Play.
      player_->pause();
      player_->setPosition(0);
      return;
    case QMediaPlayer::InvalidMedia:
      throw std::runtime_error("The file " + FileName + " holds no media this player can show");
    default:
      break;
    }
    // The player's status and errors arrive through the event loop, so waiting without it would
    // never see the outcome. The short sleep keeps the loop from using a whole processor core.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  // Dropping the source stops the late load and puts the control back to "No media", so a later
  // Play reports that nothing is open.
  player_->setSource(QUrl());
  throw std::runtime_error("The file " + FileName + " did not open in time");
}

void QtMediaControl::Close() {
  if (!player_) return;
  player_->stop();
  // An empty source is what RequireMedia and StateText take as the sign that no media is open.
  player_->setSource(QUrl());
}

// Called first by each playback command below; past it, player_ may be used without another null
// check.
void QtMediaControl::RequireMedia() const {
  if (!player_) throw std::runtime_error(unavailable_);
  if (player_->source().isEmpty()) throw std::runtime_error("No media is open");
}

// Needs a player, which Step and Back ensure through RequireMedia. The length is cut to whole
// milliseconds: 25 frames a second give 40, 29.97 give 33. A missing rate reads as 0 and takes the
// default, and the minimum of 1 keeps very high rates from giving a step of zero.
qint64 QtMediaControl::FrameMilliseconds() const {
  const double fps = player_->metaData().value(QMediaMetaData::VideoFrameRate).toDouble();
  return fps > 0 ? std::max<qint64>(1, static_cast<qint64>(1000 / fps)) : kDefaultFrameMs;
}

void QtMediaControl::Play() {
  RequireMedia();
  player_->play();
}
void QtMediaControl::Pause() {
  RequireMedia();
  player_->pause();
}
void QtMediaControl::Stop() {
  RequireMedia();
  player_->stop();
  player_->setPosition(0);
}
// There is one source and no playlist, so Next goes to its end and Prev to its beginning.
void QtMediaControl::Next() {
  RequireMedia();
  player_->setPosition(player_->duration());
}
void QtMediaControl::Prev() {
  RequireMedia();
  player_->setPosition(0);
}
// Paused first, so that playback does not run on from the new position. The target stops at the
// end: from 9980 ms in a 10000 ms file, a 40 ms step lands on 10000.
void QtMediaControl::Step() {
  RequireMedia();
  player_->pause();
  player_->setPosition(std::min(player_->duration(), player_->position() + FrameMilliseconds()));
}
// The reverse of Step, stopping at the start: 30 ms less a 40 ms frame becomes 0, not -10.
void QtMediaControl::Back() {
  RequireMedia();
  player_->pause();
  player_->setPosition(std::max<qint64>(0, player_->position() - FrameMilliseconds()));
}

// Gives a line such as "Paused  0:01.2 / 0:10.0  clip.avi", with the file's name but not its
// folder.
std::string QtMediaControl::StateText() const {
  if (!player_ || player_->source().isEmpty()) return "No media";
  const char* state = player_->playbackState() == QMediaPlayer::PlayingState  ? "Playing"
                      : player_->playbackState() == QMediaPlayer::PausedState ? "Paused"
                                                                              : "Stopped";
  return std::string(state) + "  " + TimeText(player_->position()) + " / " + TimeText(player_->duration()) +
         "  " + QFileInfo(player_->source().toLocalFile()).fileName().toStdString();
}

MediaPlayerWindow::MediaPlayerWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("FmAviPlayer");
  setWindowTitle("Media Player");
  auto* display = new VideoPicture(this);
  display->setObjectName("Panel2");
  display->setMinimumSize(320, 200);
  // The order is fixed: the control needs the display's sink, and the model is built on the
  // control.
  control_ = std::make_unique<QtMediaControl>(this, display->Sink());
  model_ = std::make_unique<TFmAviPlayer>(*control_);

  auto* buttons = new QWidget(this);
  buttons->setObjectName("Panel1");
  auto* bar = new QHBoxLayout(buttons);
  bar->setContentsMargins(4, 2, 4, 2);
  auto* player = new QWidget(buttons);
  player->setObjectName("MediaPlayer1");
  auto* row = new QHBoxLayout(player);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  // Each button in its own colour, as the player control draws them.
  struct Button {
    const char* Name;
    const char* Caption;
    TMediaButton Kind;
    QColor Colour;
  };
  const Button kButtons[] = {
      {"btPlay", "Play", TMediaButton::Play, QColor(40, 150, 60)},
      {"btPause", "Pause", TMediaButton::Pause, QColor(200, 170, 30)},
      {"btStop", "Stop", TMediaButton::Stop, QColor(190, 50, 40)},
      {"btNext", "Next", TMediaButton::Next, QColor(40, 90, 180)},
      {"btPrev", "Prev", TMediaButton::Prev, QColor(40, 90, 180)},
      {"btStep", "Step", TMediaButton::Step, QColor(90, 60, 160)},
      {"btBack", "Back", TMediaButton::Back, QColor(90, 60, 160)},
      {"btEject", "Eject", TMediaButton::Eject, QColor(90, 90, 90)},
  };
  for (const Button& b : kButtons) {
    auto* button = new QPushButton(b.Caption, player);
    button->setObjectName(b.Name);
    button->setStyleSheet(QString("QPushButton { color: white; background: %1; padding: 3px 8px; }"
                                  "QPushButton:disabled { background: #b0b0b0; }")
                              .arg(b.Colour.name()));
    // Copied because the slot runs long after kButtons, a local array, is gone.
    const TMediaButton kind = b.Kind;
    connect(button, &QPushButton::clicked, this, [this, kind] { RunGuarded([&] { model_->Press(kind); }); });
    row->addWidget(button);
  }
  bar->addWidget(player);
  state_ = new ElidedLabel(buttons);
  state_->setObjectName("StateText");
  // The state line (long once a file is loaded) takes only the room the buttons leave: a label's
  // minimum is its whole text, which would squeeze the buttons' captions when the frame is narrow.
  state_->setMinimumWidth(1);
  bar->addWidget(state_, 1);

  popup_ = new QMenu(this);
  popup_->setObjectName("PopupMenu1");
  QAction* load = popup_->addAction("Load media from file");
  load->setObjectName("Loadmediafromfile1");
  connect(load, &QAction::triggered, this, [this] {
    RunGuarded([this] {
      // The dialog opens only if the model calls this function; an empty choice, meaning the user
      // cancelled, becomes nullopt.
      model_->Loadmediafromfile1Click([this]() -> std::optional<std::string> {
        // Any file may be chosen: no filter.
        const QString chosen = QFileDialog::getOpenFileName(this, "Open", InProjectFolder());
        if (chosen.isEmpty()) return std::nullopt;
        return chosen.toStdString();
      });
    });
  });
  QAction* help = popup_->addAction("Help");
  help->setObjectName("Help1");
  help->setEnabled(false); // no help file on this platform
  // The picture covers most of the window, so it needs the menu as well. The position arrives in
  // the coordinates of the widget clicked, hence the capture of w for the conversion.
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(display)}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint& at) { popup_->popup(w->mapToGlobal(at)); });
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(display, 1);
  layout->addWidget(buttons);
  model_->Changed = [this] { Pull(); };
  // Without a player the window still opens and shows "No media". Otherwise these signals keep the
  // state line moving during playback, when the model itself announces nothing. Both signals in
  // the loop carry a qint64, so they share one pointer type.
  if (QMediaPlayer* media = control_->Player()) {
    for (auto signal : {&QMediaPlayer::positionChanged, &QMediaPlayer::durationChanged})
      connect(media, signal, this, [this](qint64) { RunGuarded([this] { Pull(); }); });
    connect(media, &QMediaPlayer::playbackStateChanged, this, [this] { RunGuarded([this] { Pull(); }); });
  }
  resize(640, 440);
  Pull();
}

MediaPlayerWindow::~MediaPlayerWindow() {
  // Cleared first, so that nothing the model does while being torn down can call Pull on a window
  // that is itself being destroyed.
  model_->Changed = nullptr;
}

void MediaPlayerWindow::Pull() {
  setWindowTitle(Q(model_->Caption));
  // Inside an MDI frame the parent is the sub-window, which has a title of its own; standing
  // alone, the cast gives null and only the widget's title is set.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->setWindowTitle(Q(model_->Caption));
  // The constructor always stores an ElidedLabel in state_, which is what makes this cast valid.
  static_cast<ElidedLabel*>(state_)->SetFullText(Q(control_->StateText()));
}

// The player window is made without a parent; the base class places it in an MDI frame and later
// frees it with that frame.
MediaDocument::MediaDocument(MainWindow& main) : MdiDocument(&main, new MediaPlayerWindow()) {}

void MediaDocument::SetCaption(const std::string& caption) {
  if (MediaPlayerWindow* w = Window()) {
    w->Model().Caption = caption;
    w->Pull();
  }
  // Comes last because Pull writes the bare caption into the titles; the base class then sets them
  // again with the out-of-date mark where it is due.
  MdiDocument::SetCaption(caption);
}

std::string MediaDocument::MediaPathName() const {
  return Window() ? Window()->Model().pathname : std::string();
}

// This and the two functions below do nothing once the player window is gone, and MediaPathName
// then gives an empty string.
void MediaDocument::SetMediaFile(const std::string& fileName) {
  if (Window()) Window()->Model().SetDocument(fileName);
}

void MediaDocument::OpenMedia() {
  if (Window()) Window()->Model().Open();
}

void MediaDocument::CloseMedia() {
  if (Window()) Window()->Model().Close();
}

// Only registers a factory; a player is made each time the browser calls it for a multimedia
// document. main is captured by reference and must outlive the registration.
void InstallMediaPlayer(MainWindow& main) {
  FmDataBrowser.RegisterDocumentKind(
      TDocumentKind::Multimedia, [&main](TDocumentKind) { return std::make_unique<MediaDocument>(main); });
}

} // namespace quelmar
