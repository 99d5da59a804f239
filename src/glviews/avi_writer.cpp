/*
 * Encodes pictures as Motion-JPEG into an AVI file through FFmpeg. Create opens the encoder and a
 * temporary file, AddFrame scales and encodes one picture, and Close flushes the encoder,
 * completes the file and moves it to its final name. The FFmpeg objects live in one TState, whose
 * presence in state_ means that a file is open; Abandon drops it together with the temporary file.
 * WriteAviFile runs the whole sequence for a range of frames and turns exceptions into an error
 * text.
 */
#include "glviews/avi_writer.h"

#include <algorithm>
#include <cstdio>

#include "platform/files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace quelmar {

namespace {
std::string AvReason(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}
} // namespace

struct TAviWriter::TState {
  std::string fileName;
  // The frames go to a private name beside the file, renamed over it once complete: a link or
  // special file at the name is replaced, never written through, and a failed write keeps the
  // file that was there.
  std::string tempName;
  int width = 0, height = 0;
  // Counted in ticks of 1/fps second: at 5 frames a second, frame 10 is shown at 2 s.
  std::int64_t nextPts = 0;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  int scalerWidth = 0, scalerHeight = 0;
  bool headerWritten = false;

  ~TState() { Release(); }
  // May run twice, explicitly and again from the destructor, so the pointers it tests or frees are
  // left null. The stream belongs to the format context and goes with it.
  void Release() {
    if (scaler) sws_freeContext(scaler);
    scaler = nullptr;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
      format = nullptr;
    }
  }
  // Throws in every case; callers rely on not continuing after it. `code` must be an FFmpeg error
  // code.
  void Fail(const std::string& what, int code) const {
    throw TAviError("Cannot write the animation to " + fileName + ": " + what + " (" + AvReason(code) + ")");
  }
  // Sends one frame (nullptr flushes) and writes every packet the encoder returns.
  void Encode(AVFrame* f) {
    int rc = avcodec_send_frame(codec, f);
    if (rc < 0) Fail("encoding a frame", rc);
    while ((rc = avcodec_receive_packet(codec, packet)) >= 0) {
      // The encoder stamps packets in 1/fps units, but the muxer may have chosen another time base
      // for the stream when the header was written.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if ((rc = av_interleaved_write_frame(format, packet)) < 0) Fail("writing a frame", rc);
    }
    // EAGAIN means the encoder wants another frame and EOF that a flush has drained it; both end
    // the loop normally.
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) Fail("encoding a frame", rc);
  }
};

TAviWriter::TAviWriter() = default;

TAviWriter::~TAviWriter() {
  Abandon();
}

void TAviWriter::Create(const std::string& fileName, int width, int height, int fps) {
  Abandon();
  // The JPEG range of the encoder's input draws a deprecation notice from the scaler; only
  // errors belong on the console.
  av_log_set_level(AV_LOG_ERROR);
  // Built in a local and handed to state_ at the very end, so a throw on the way leaves the writer
  // without a file and the FFmpeg objects freed.
  auto s = std::make_unique<TState>();
  s->fileName = fileName;
  s->tempName = PrivateSiblingName(fileName, ".~");
  // Refused before a frame is recorded, not once the whole animation is.
  if (const int code = ReplaceableName(fileName))
    throw TAviError("Cannot write the animation to " + fileName + ": " + WriteErrorText(fileName, code));
  if (width <= 0 || height <= 0)
    throw TAviError("Cannot write the animation to " + fileName + ": empty picture");
  // The JPEG coder works on 2 x 2 chroma blocks: odd sizes are rounded up.
  s->width = (width + 1) & ~1;
  // A 641 x 480 picture makes a 642 x 480 file; AddFrame's scaler stretches the picture to fit.
  s->height = (height + 1) & ~1;
  fps = std::clamp(fps, 1, 255);
  int rc = avformat_alloc_output_context2(&s->format, nullptr, "avi", fileName.c_str());
  if (rc < 0 || !s->format) s->Fail("no AVI muxer", rc);
  const AVCodec* mjpeg = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!mjpeg) s->Fail("no Motion-JPEG encoder", AVERROR_ENCODER_NOT_FOUND);
  s->stream = avformat_new_stream(s->format, nullptr);
  s->codec = avcodec_alloc_context3(mjpeg);
  if (!s->stream || !s->codec) s->Fail("out of memory", AVERROR(ENOMEM));
  s->codec->width = s->width;
  s->codec->height = s->height;
  s->codec->time_base = AVRational{1, fps};
  s->codec->framerate = AVRational{fps, 1};
  s->codec->pix_fmt = AV_PIX_FMT_YUVJ420P;
  s->codec->color_range = AVCOL_RANGE_JPEG;
  // Fixed quantiser 2..3: near-lossless pictures of flat colour areas.
  s->codec->flags |= AV_CODEC_FLAG_QSCALE;
  s->codec->global_quality = FF_QP2LAMBDA * 3;
  // Must be set before avcodec_open2, which decides then where the codec headers go.
  if (s->format->oformat->flags & AVFMT_GLOBALHEADER) s->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(s->codec, mjpeg, nullptr)) < 0) s->Fail("opening the encoder", rc);
  // Copied after opening, because the encoder may fill in parameters while it opens.
  if ((rc = avcodec_parameters_from_context(s->stream->codecpar, s->codec)) < 0)
    s->Fail("stream parameters", rc);
  s->stream->time_base = s->codec->time_base;
  s->stream->avg_frame_rate = AVRational{fps, 1};
  if ((rc = avio_open(&s->format->pb, s->tempName.c_str(), AVIO_FLAG_WRITE)) < 0)
    s->Fail("opening the file", rc);
  if ((rc = avformat_write_header(s->format, nullptr)) < 0) {
    // Closes the file before it is removed, since an open file cannot be deleted on Windows. The
    // name and the text for Fail survive Release.
    s->Release();
    std::remove(s->tempName.c_str());
    s->Fail("writing the header", rc);
  }
  s->headerWritten = true;
  s->frame = av_frame_alloc();
  s->packet = av_packet_alloc();
  if (!s->frame || !s->packet) s->Fail("out of memory", AVERROR(ENOMEM));
  s->frame->format = s->codec->pix_fmt;
  s->frame->width = s->width;
  s->frame->height = s->height;
  if ((rc = av_frame_get_buffer(s->frame, 0)) < 0) s->Fail("out of memory", rc);
  state_ = std::move(s);
}

void TAviWriter::AddFrame(const TBitmap32& image) {
  if (!state_) throw TAviError("Cannot add frame to AVI. AVI file not created.");
  TState& s = *state_;
  // The scaler reads Width * Height pixels straight from the buffer, so a buffer of another size
  // is refused here.
  if (image.Width <= 0 || image.Height <= 0 || image.Pixels.size() != std::size_t(image.Width) * image.Height)
    throw TAviError("Cannot write the animation to " + s.fileName + ": empty frame");
  // The scaler is kept while pictures have the same size and rebuilt when it changes; a picture of
  // another size is thus scaled to the file's size.
  if (!s.scaler || s.scalerWidth != image.Width || s.scalerHeight != image.Height) {
    if (s.scaler) sws_freeContext(s.scaler);
    // 0xAARRGGBB words are B, G, R, A bytes in memory on a little-endian machine.
    s.scaler = sws_getContext(image.Width, image.Height, AV_PIX_FMT_BGRA, s.width, s.height, s.codec->pix_fmt,
                              SWS_BICUBIC, nullptr, nullptr, nullptr);
    s.scalerWidth = image.Width;
    s.scalerHeight = image.Height;
    if (!s.scaler) s.Fail("no scaler", AVERROR(EINVAL));
  }
  // The encoder may still hold a reference to the previous picture's buffer; this gives the frame
  // a buffer of its own before it is overwritten.
  int rc = av_frame_make_writable(s.frame);
  if (rc < 0) s.Fail("out of memory", rc);
  const std::uint8_t* src[1] = {reinterpret_cast<const std::uint8_t*>(image.Pixels.data())};
  // Bytes per row, four for each pixel: 640 pixels take 2560 bytes.
  const int srcStride[1] = {image.Width * 4};
  sws_scale(s.scaler, src, srcStride, 0, image.Height, s.frame->data, s.frame->linesize);
  s.frame->pts = s.nextPts++;
  s.Encode(s.frame);
}

void TAviWriter::Close() {
  if (!state_) return;
  // Taking the state out first leaves the writer closed whether or not the steps below succeed; a
  // second Close then does nothing.
  std::unique_ptr<TState> s = std::move(state_);
  try {
    s->Encode(nullptr);
    const int rc = av_write_trailer(s->format);
    if (rc < 0) s->Fail("completing the file", rc);
    // Buffered writes can fail without the trailer call reporting it; the I/O context remembers
    // such an error. Closing flushes the rest, so its result is checked as well, and only then is
    // the file moved over the old one.
    if (s->format->pb && (s->format->pb->error < 0)) s->Fail("writing the file", s->format->pb->error);
    const int closed = avio_closep(&s->format->pb);
    if (closed < 0) s->Fail("closing the file", closed);
    if (const int code = MoveFile(s->tempName, s->fileName); code != 0)
      throw TAviError("Cannot write the animation to " + s->fileName + ": " +
                      WriteErrorText(s->fileName, code));
  } catch (...) {
    const std::string name = s->tempName;
    s->Release();
    std::remove(name.c_str());
    throw;
  }
}

void TAviWriter::Abandon() {
  if (!state_) return;
  // The name is copied because reset destroys it, and reset comes first because it closes the
  // file. After a successful Close state_ is null, so the finished file is not touched.
  const std::string name = state_->tempName;
  state_.reset();
  std::remove(name.c_str());
}

bool WriteAviFile(const std::string& fileName, const std::vector<TBitmap32>& frames, int first, int last,
                  int width, int height, int fps, std::string& error,
                  const std::function<void(int, int)>& progress) {
  // With 10 frames a request for 3..20 becomes 3..9, and progress runs from (1, 7) to (7, 7).
  first = std::max(first, 0);
  last = std::min(last, int(frames.size()) - 1);
  if (first > last) {
    error = "Cannot write the animation to " + fileName + ": no frame";
    return false;
  }
  try {
    TAviWriter writer;
    writer.Create(fileName, width, height, fps);
    for (int i = first; i <= last; ++i) {
      writer.AddFrame(frames[i]);
      if (progress) progress(i - first + 1, last - first + 1);
    }
    writer.Close();
    // If something throws before this, the writer's destructor removes the temporary file during
    // unwinding, before the handler below fills in the error text.
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

} // namespace quelmar
