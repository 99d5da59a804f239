// Hidden temporary files that a run of a project killed in the middle leaves beside it (its
// waiting results file ".<name>.tmp.~run…", the atomic writers' ".<file>.~…" of its project, side
// and Touchstone files). Only a run that holds the project's lock may remove them: then no other
// run of that project is writing any.
#pragma once

#include <string>
#include <string_view>

namespace quelmar {

// Whether `entry` (a file name without folder) is such a temporary of the project named
// `projectFile`: a private name (PrivateSiblingName, tag ".~" or ".~run") of one of the project's
// output names, or of such a temporary. Without the program's mark it is a user's file.
bool IsLeftRunTemporary(const std::string& projectFile, const std::string& entry);

// The output name of the project (below), or the private name of a temporary of one, for which a
// writer made the private name `entry` (a name without folder; PrivateSiblingName with `tag`, a
// shortened one included); empty when it was made for none of them.
std::string ProjectOutputOfPrivateName(const std::string& projectFile, std::string_view entry,
                                       std::string_view tag);

// Whether `name` (without folder) is one of the names the project's run and save write: the
// project's base name with ".kvx", ".tmp", ".dat", ".~mp", ".gos", ".des", ".mmd", or a
// Touchstone file of its outputs or standards ("Y", "DeembY", "D?Y", "TmpD?Y" + base + ".y<n>p").
bool IsProjectOutputName(const std::string& projectFile, std::string_view name);

// "y2p", "Y12p": a Touchstone extension of Y data (without its dot), in either letter case.
bool IsTouchstoneYExtension(std::string_view ext);

// Removes them from the project's folder; returns how many went.
int RemoveLeftRunTemporaries(const std::string& projectFile);
// The same under the lock of the project's outputs, taken for the time (one this process holds
// counts): nothing goes while another process holds it. The log tells how many went.
void RemoveLeftRunTemporariesWhenFree(const std::string& projectFile);

} // namespace quelmar
