// The platform layers' Qt side: message boxes through QMessageBox (types, buttons, help
// context), beeps through QApplication::beep, and ProcessMessages through
// QCoreApplication::processEvents, which keeps the floating-point exception flags of the code
// that pumps (a run's fault detection) as they were. Installed once the QApplication exists;
// unattended runs keep answering without boxes.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/captioned_dialog.h"

namespace quelmar {

class QtDialogService : public DialogService, public CaptionedDialogs {
public:
  int Ask(const DialogRequest& request, bool unattended) override;
  int AskCaptioned(const DialogRequest& request, const std::string& caption, bool unattended) override;
  void Beep(BeepKind kind) override;
};

// While a simulation runs, the events are pumped at most once per this interval however often
// the run asks.
inline constexpr std::chrono::milliseconds RunPumpInterval{10};

// The clock the run's pump measures its interval by: the steady clock, or a test's own.
using PumpClock = std::function<std::chrono::steady_clock::time_point()>;

// Installs the Qt dialogs and the event pump; UninstallQtPlatform restores the headless ones.
// The first ask after installation always pumps, whatever the clock reads.
void InstallQtPlatform(std::chrono::milliseconds runPumpInterval = RunPumpInterval,
                       PumpClock clock = &std::chrono::steady_clock::now);
void UninstallQtPlatform();

} // namespace quelmar
