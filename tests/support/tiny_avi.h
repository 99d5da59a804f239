// A short video for the media player's tests: an uncompressed AVI of twelve 96 x 64 frames, 12 a
// second, with a white bar that moves across a colour ramp.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace quelmar::test {

namespace tiny_avi {

constexpr int kWidth = 96, kHeight = 64, kFrames = 12, kFps = 12;

inline void U32(QByteArray& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void U16(QByteArray& out, std::uint16_t v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>(v >> 8));
}
inline QByteArray Chunk(const char* id, const QByteArray& body) {
  QByteArray c(id, 4);
  U32(c, static_cast<std::uint32_t>(body.size()));
  c += body;
  if (body.size() % 2) c.append('\0');
  return c;
}
inline QByteArray List(const char* type, const QByteArray& body) {
  return Chunk("LIST", QByteArray(type, 4) + body);
}

} // namespace tiny_avi

// RIFF AVI, one video stream of bottom-up 32-bit BGRX frames (24-bit ones lose their colours in
// some players' conversion).
inline QByteArray TinyAvi() {
  using namespace tiny_avi;
  const std::uint32_t frameBytes = kWidth * kHeight * 4;
  QByteArray avih;
  for (std::uint32_t v : {1000000u / kFps, frameBytes * kFps, 0u, 0x10u /*has index*/, std::uint32_t(kFrames),
                          0u, 1u, frameBytes, std::uint32_t(kWidth), std::uint32_t(kHeight), 0u, 0u, 0u, 0u})
    U32(avih, v);
  QByteArray strh("vidsDIB ", 8);
  for (std::uint32_t v : {0u, 0u /*priority, language*/, 0u, 1u, std::uint32_t(kFps), 0u,
                          std::uint32_t(kFrames), frameBytes, 0xFFFFFFFFu, 0u})
    U32(strh, v);
  for (int v : {0, 0, kWidth, kHeight})
    U16(strh, static_cast<std::uint16_t>(v));
  QByteArray strf;
  for (std::uint32_t v : {40u, std::uint32_t(kWidth), std::uint32_t(kHeight)})
    U32(strf, v);
  U16(strf, 1);
  U16(strf, 32);
  for (std::uint32_t v : {0u, frameBytes, 0u, 0u, 0u, 0u})
    U32(strf, v);
  QByteArray movi("movi", 4), index;
  for (int f = 0; f < kFrames; ++f) {
    QByteArray frame;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool bar = x / 8 == f % (kWidth / 8);
        frame.append(static_cast<char>(bar ? 255 : 40 + 2 * y));  // blue
        frame.append(static_cast<char>(bar ? 255 : 2 * x));       // green
        frame.append(static_cast<char>(bar ? 255 : 200 - 2 * x)); // red
        frame.append('\0');
      }
    index += QByteArray("00db", 4);
    U32(index, 0x10); // key frame
    U32(index, static_cast<std::uint32_t>(movi.size()));
    U32(index, frameBytes);
    movi += Chunk("00db", frame);
  }
  const QByteArray hdrl =
      List("hdrl", Chunk("avih", avih) + List("strl", Chunk("strh", strh) + Chunk("strf", strf)));
  const QByteArray body = QByteArray("AVI ", 4) + hdrl + Chunk("LIST", movi) + Chunk("idx1", index);
  return Chunk("RIFF", body);
}

} // namespace quelmar::test
