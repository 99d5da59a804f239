// Reader of Touchstone (version 1) files: port count from the extension (".s2p", ".y12p"),
// option line "# unit kind format R reference", then frequency points. Every point becomes a
// p x p admittance matrix [S]; the whole file is appended to the store as one external data
// source named by its upper-cased file name. Input is untrusted: any failure leaves the store
// unchanged and is reported only through errorString, never by an exception.
#pragma once

#include <string>

namespace quelmar {

// Largest port count taken from an extension; larger counts are refused as invalid.
inline constexpr int MaxTouchstonePorts = 1000;
// Largest file read: only regular files are opened (never FIFOs or devices), and one beyond this
// size is refused before it is read.
inline constexpr unsigned long long MaxTouchstoneFileBytes = 1ull << 30;

// errorString is empty on success, else the reason.
void LoadNetMatrixFromFile(const std::string& FileName, std::string& errorString);
// The same for a file the caller opened (a regular file of at most MaxTouchstoneFileBytes, or -1
// with the I/O code of the failed open in openCode): the descriptor is read, never a path, and
// closed; FileName gives the extension and the data set's name.
void LoadNetMatrixFromOpenFile(int fd, int openCode, const std::string& FileName, std::string& errorString);

} // namespace quelmar
