// The substrate and general options window ("Substrate information and general options") over
// DataForm: the tabs "Comp. options" and "Enclosure/dielectrics" with every control under its
// name, bound to the model both ways; the stack picture and the layer list on the second tab.
// Both "Ok" buttons and the frame's close button end the modal display: every value was already
// applied by its handler.
#pragma once

#include <QDialog>
#include <vector>

class QGridLayout;
class QListWidget;
class QTabWidget;
class QVBoxLayout;

namespace quelmar {

class ModelBinding;
class StackPictureView;

class SubstrateWindow : public QDialog {
public:
  explicit SubstrateWindow(QWidget* parent = nullptr);
  ~SubstrateWindow() override;
  void Pull();

private:
  QWidget* OptionsTab();
  QWidget* DielectricsTab();
  QWidget* FrequencyListGroup();
  QWidget* AsymptoticGroup();
  QGridLayout* Page(QWidget*& tab, QVBoxLayout*& below);

  ModelBinding* binding_ = nullptr;
  QTabWidget* pages_ = nullptr;
  int shownPage_ = -1; // the model's page the tabs last followed or set
  StackPictureView* picture_ = nullptr;
  QListWidget* layers_ = nullptr;
  std::vector<QWidget*> controls_; // each page's controls, without its buttons
};

} // namespace quelmar
