// The AVI writer of the animation window and of the project save: frames of 32-bit pixels
// appended to a Motion-JPEG AVI file (what every player reads) through FFmpeg's libavformat and
// libavcodec. Frames of another size than the file's are scaled to it. Failures throw
// TAviError naming the file and FFmpeg's reason; a file left unfinished is removed.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "glviews/scene.h"

namespace quelmar {

class TAviError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TAviWriter {
public:
  TAviWriter();
  ~TAviWriter(); // an open file is abandoned and removed
  TAviWriter(const TAviWriter&) = delete;
  TAviWriter& operator=(const TAviWriter&) = delete;

  // Opens the file for frames of width x height pixels at fps frames a second (at least 1).
  void Create(const std::string& fileName, int width, int height, int fps);
  // Appends one frame; without an open file: "Cannot add frame to AVI. AVI file not created.".
  void AddFrame(const TBitmap32& frame);
  // Completes the file (index and header).
  void Close();
  // Closes and removes an unfinished file; nothing when none is open.
  void Abandon();

private:
  struct TState;
  std::unique_ptr<TState> state_;
};

// Frames first .. last (cut to the frames that exist) into one file; false with `error` set when
// it could not be written, in which case no file is left behind. `progress`, when given, hears
// (frames written, frames to write) after each frame.
bool WriteAviFile(const std::string& fileName, const std::vector<TBitmap32>& frames, int first, int last,
                  int width, int height, int fps, std::string& error,
                  const std::function<void(int, int)>& progress = nullptr);

} // namespace quelmar
