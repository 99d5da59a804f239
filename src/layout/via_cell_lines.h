// The lines a via takes from the conductors it ends on. In a 2.5D project a via's vertical cells
// carry their current onto the planar level above or below, where each cell's charge sits on its
// footprint. Unless every via cell lies within one cell of the conductor there, the conductor's
// rooftops cannot take that charge up where it arrives: the junction acts as a small series
// capacitance that resonates with the via, and a sweep jumps from one frequency to the next (a
// 0.6 mm via meshed in 0.15 mm cells on a strip of 0.1 mm cells reads |S21| 0.130, 0.067, 0.044
// at 3, 3.5 and 4 GHz where its inductance gives a smooth 0.06 to 0.08). So the two meshes are
// made to meet: a conductor takes the lines of a via it lacks, and a via that still does not
// split the conductor's cells takes the conductor's; refining either refines the junction.
// Lengths in metres.
#pragma once

#include "layout/contacts.h"
#include "layout/port.h"
#include "layout/shape.h"

namespace quelmar {

// The vias of a 2.5D project (conductors on an even level, which make vertical cells) and the
// conductors on the planar levels next to them that they overlap exchange lines, each as its own
// generator places them, restricted to their common area, as contact points in `contacts` (the
// list-of-lists the generators receive; an entry is made when two outlines only overlap). First
// every conductor that lacks a line of one of its vias takes the lines of all of them; then every
// via whose lines do not hold all the (new) lines of its conductors takes theirs. A shape whose
// lines already hold the other's keeps its mesh. Shapes of zero size and dielectric bricks take
// no part.
void AddViaCellLines(const TShapeList& shapes, TContactLists& contacts, TPortList& ports, double boxX,
                     double boxZ);

} // namespace quelmar
