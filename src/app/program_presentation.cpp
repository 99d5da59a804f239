/*
 * Answers a run's requests to its presentation by forwarding: log lines are read from FmEvents,
 * indicator changes go to the substrate wiring.
 */
#include "app/program_presentation.h"

#include "app/substrate_wiring.h"
#include "platform/message_log.h"

namespace quelmar {

std::vector<std::string> TProgramPresentation::MessageLogLines() const {
  return FmEvents.Memo1.Lines.All();
}

void TProgramPresentation::ShowAsymptoticState(AsymIndicatorState state, const std::string& hint) {
  ShowAsymptoticIndicator(state, hint);
}

} // namespace quelmar
