#include "app/ui/help_service.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTextBrowser>

#include "editor/edit_shape_window.h"
#include "layout/layout_services.h"

// Resources of a static library are registered by hand, outside any namespace.
static void InitHelpResources() {
  Q_INIT_RESOURCE(help);
}

namespace quelmar {

namespace {

QPointer<QTextBrowser> viewer;

bool IsHelpButton(const QAbstractButton& b) {
  const QString name = b.objectName();
  return name == "BHelp" || name == "BEHlp" || name == "HelpBtn" ||
         (name == "Button3" && b.text().contains("Help"));
}

// A menu-bar entry whose caption is Help and that runs something (not a submenu).
bool IsHelpEntry(const QAction& a) {
  QString caption = a.text();
  caption.remove('&');
  return !a.menu() && caption.startsWith("Help");
}

// The window a control belongs to: its top-level window, or the document inside an MDI frame.
QString WindowNameOf(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (p->isWindow() || qobject_cast<QMdiSubWindow*>(p->parentWidget())) return p->objectName();
  return {};
}

void WireMenuBar(QMenuBar& bar) {
  const QList<QAction*> top = bar.actions();
  std::vector<QAction*> pending(top.begin(), top.end());
  while (!pending.empty()) {
    QAction* a = pending.back();
    pending.pop_back();
    if (a->menu()) {
      for (QAction* inner : a->menu()->actions())
        pending.push_back(inner);
      continue;
    }
    if (!IsHelpEntry(*a) || a->property("quelmarHelp").toBool()) continue;
    a->setProperty("quelmarHelp", true);
    QObject::connect(a, &QAction::triggered, &bar, [&bar] { ShowHelpPage(WindowNameOf(&bar)); });
  }
}

// A pop-up menu's Help entries open the page of the window that owns the menu.
void WirePopup(QMenu& menu) {
  QWidget* owner = menu.parentWidget();
  if (!owner || qobject_cast<QMenuBar*>(owner) || qobject_cast<QMenu*>(owner)) return; // a menu bar's
  for (QAction* a : menu.actions()) {
    if (!IsHelpEntry(*a) || a->property("quelmarHelp").toBool()) continue;
    a->setProperty("quelmarHelp", true);
    QObject::connect(a, &QAction::triggered, &menu, [owner] { ShowHelpPage(WindowNameOf(owner)); });
  }
}

class HelpFilter : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Polish) {
      if (auto* button = qobject_cast<QAbstractButton*>(watched);
          button && IsHelpButton(*button) && !button->property("quelmarHelp").toBool()) {
        button->setProperty("quelmarHelp", true);
        button->setEnabled(true);
        connect(button, &QAbstractButton::clicked, button, [button] { ShowHelpPage(WindowNameOf(button)); });
      } else if (auto* bar = qobject_cast<QMenuBar*>(watched)) {
        WireMenuBar(*bar);
      } else if (auto* menu = qobject_cast<QMenu*>(watched)) {
        WirePopup(*menu);
      }
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
               static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
      if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow()) {
        ShowHelpPage(WindowNameOf(QApplication::focusWidget() ? QApplication::focusWidget() : w));
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

} // namespace

QString HelpPageUrl(const QString& windowName) {
  const QString page = ":/help/" + windowName + ".html";
  return "qrc" + (!windowName.isEmpty() && QFile::exists(page) ? page : QString(":/help/index.html"));
}

void ShowHelpPage(const QString& windowName) {
  if (!viewer) {
    viewer = new QTextBrowser;
    viewer->setObjectName("HelpViewer");
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->resize(560, 420);
    viewer->setOpenExternalLinks(true);
  }
  viewer->setSource(QUrl(HelpPageUrl(windowName)));
  viewer->setWindowTitle(viewer->documentTitle());
  viewer->show();
  viewer->raise();
  viewer->activateWindow();
}

QTextBrowser* HelpViewer() {
  return viewer.data();
}

void InstallHelpService() {
  static bool installed = false;
  if (!installed) {
    installed = true;
    InitHelpResources();
    qApp->installEventFilter(new HelpFilter(qApp));
  }
  const auto active = [](int) {
    QWidget* w = QApplication::activeWindow();
    ShowHelpPage(w ? WindowNameOf(QApplication::focusWidget() ? QApplication::focusWidget() : w) : QString());
  };
  FmEditShape.ShowHelp = [](int) { ShowHelpPage("FmEditShape"); };
  LayoutServices.ShowHelpTopic = active;
}

} // namespace quelmar
