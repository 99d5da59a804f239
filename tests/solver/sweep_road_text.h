// A sweep's schedule as one line, stretch by stretch: "1" one at a time, "1t" one at a time until
// the tail is complete, "1m" one timed pass, "3x2" three side by side on two fill threads each,
// "-2" leaving the last two, "r" one round that decides the rest.
#pragma once

#include <string>

#include "solver/sweep_plan.h"

namespace quelmar {

inline std::string RoadText(const TSweepSchedule& schedule) {
  std::string road;
  for (const TSweepStretch& s : schedule.stretches) {
    if (!road.empty()) road += ' ';
    road += std::to_string(s.workers);
    if (s.workers >= 2) road += 'x' + std::to_string(s.fillThreads);
    if (s.lastOneAtATime > 0) road += '-' + std::to_string(s.lastOneAtATime);
    if (s.end == TStretchEnd::TailComplete) road += 't';
    if (s.end == TStretchEnd::OnePassTimed) road += 'm';
    if (s.end == TStretchEnd::FirstRound) road += 'r';
  }
  return road;
}

} // namespace quelmar
