// What the charts install into the project layer when a program starts: the chart settings
// beside the project (".gos"), written on save and read on open.
#pragma once

namespace quelmar {

void InstallChartsWiring();

} // namespace quelmar
