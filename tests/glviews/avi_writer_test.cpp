// AVI files read back by ffprobe: frame count, rate and size; failures leave no file.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "glviews/avi_writer.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

std::vector<TBitmap32> Frames(int n, int w, int h) {
  std::vector<TBitmap32> frames;
  for (int i = 0; i < n; ++i) {
    TBitmap32 f(w, h, 0xFF202020u);
    f.FillRect(i * w / n, 0, i * w / n + 4, h, 0xFFFF0000u); // a bar moving right
    frames.push_back(std::move(f));
  }
  return frames;
}

#ifdef QUELMAR_FFPROBE
std::string Probe(const std::string& file) {
  const std::string cmd = std::string(QUELMAR_FFPROBE) +
                          " -v error -count_frames -select_streams v:0 -show_entries "
                          "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" +
                          file + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 256> buf{};
  while (pipe && fgets(buf.data(), buf.size(), pipe.get()))
    out += buf.data();
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
    out.pop_back();
  return out;
}

TEST(AviWriter, FfprobeReadsTheFramesRateAndSize) {
  TempFolder folder;
  struct Case {
    int first, last, fps;
    std::string expected;
  };
  // Start 3, stop 5 of 37 frames: exactly three; a stop past the frames is cut to them; the
  // frames are scaled to the declared 64 x 48 whatever their own size.
  for (const Case& c : {Case{0, 29, 5, "mjpeg,64,48,5/1,30"}, Case{3, 5, 10, "mjpeg,64,48,10/1,3"},
                        Case{30, 99, 1, "mjpeg,64,48,1/1,7"}}) {
    const std::string file = folder.Path() + "/a.avi";
    std::string error;
    ASSERT_TRUE(WriteAviFile(file, Frames(37, 80, 60), c.first, c.last, 64, 48, c.fps, error)) << error;
    EXPECT_EQ(Probe(file), c.expected);
  }
}
#endif

TEST(AviWriter, FailuresAreReportedAndLeaveNoFile) {
  TempFolder folder;
  TAviWriter writer;
  try {
    writer.AddFrame(TBitmap32(8, 8));
    ADD_FAILURE();
  } catch (const TAviError& e) {
    EXPECT_STREQ(e.what(), "Cannot add frame to AVI. AVI file not created.");
  }
  std::string error;
  const std::string missing = folder.Path() + "/no/such/folder/a.avi";
  EXPECT_FALSE(WriteAviFile(missing, Frames(2, 8, 8), 0, 1, 8, 8, 5, error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;
  // No frame in the range: nothing is created.
  const std::string empty = folder.Path() + "/empty.avi";
  EXPECT_FALSE(WriteAviFile(empty, {}, 0, 5, 8, 8, 5, error));
  EXPECT_FALSE(std::filesystem::exists(empty));
  // An abandoned file goes.
  const std::string half = folder.Path() + "/half.avi";
  writer.Create(half, 8, 8, 5);
  writer.AddFrame(TBitmap32(8, 8));
  writer.Abandon();
  EXPECT_FALSE(std::filesystem::exists(half));
}

} // namespace
} // namespace quelmar
