/*
 * Checks GDSII reading and writing: decoding of 8-byte reals, reading a library record by record,
 * the messages and dialogs of a failed read, and what the writer produces or refuses. Streams are
 * built in memory with GdsBytes and passed to TGDSHandler::LoadFromBytes; LoadFromFile is used
 * where the file itself matters. A read reports its outcome through GDSLoaded and LoadError(), so
 * the tests look at GDSLoaded before the contents, while the writer reports through CadFileError.
 * The fixture's dialog service collects the texts shown, which separates a quiet success from a
 * reported failure.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "cadexchange/dxf_reader.h"
#include "cadexchange/gdsii_library.h"
#include "cadexchange/gdsii_records.h"
#include "gds_bytes.h"
#include "platform/captioned_dialog.h"
#include "platform/dialogs.h"
#include "watchdog.h"

namespace quelmar {
namespace {

using test::GdsBytes;

// Puts a headless dialog service in place for the length of each test, so that an error box ends
// up as a text in dialogs_ and waits for nobody. The service found at the start is put back at the
// end.
class GdsiiTest : public ::testing::Test {
protected:
  void SetUp() override { previous_ = SetDialogService(&dialogs_); }
  void TearDown() override { SetDialogService(previous_); }
  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
};

TEST(GdsiiEncoding, ExcessSixtyFourRealsDecode) {
  // Worked example for 1.0: the first byte 0x41 has the sign bit clear and the exponent 65, the
  // fraction is 0x10/256 = 1/16, and 1/16 * 16^(65-64) = 1. Setting the top bit, 0xC1, changes
  // only the sign.
  struct Case {
    const char* bytes;
    double value;
  } cases[] = {
      {"\x41\x10\x00\x00\x00\x00\x00\x00", 1.0},   {"\xC1\x10\x00\x00\x00\x00\x00\x00", -1.0},
      {"\x3E\x41\x89\x37\x4B\xC6\xA7\xF0", 0.001}, {"\x39\x44\xB8\x2F\xA0\x9B\x5A\x50", 1e-9},
      {"\x42\x64\x00\x00\x00\x00\x00\x00", 100.0}, // 0x64/256 * 16^2
      {"\x80\x00\x00\x00\x00\x00\x00\x00", 0.0},
  };
  for (const Case& c : cases) {
    const double v = GdsRealFromBytes(reinterpret_cast<const std::uint8_t*>(c.bytes));
    // The tolerance is relative to the expected value, a few units in the last place of a double.
    // For 0.0 it becomes zero, so that case must decode to exactly zero.
    EXPECT_NEAR(v, c.value, std::abs(c.value) * 1e-15) << c.value;
  }
  // The exponent byte holds only the sign here, so the value is -(1/16) * 16^-64, about -5.4e-79.
  // It is tiny but still a normal double, and must not be taken for the zero of the case 0x80
  // followed by zero bytes.
  EXPECT_LT(GdsRealFromBytes(reinterpret_cast<const std::uint8_t*>("\x80\x10\x00\x00\x00\x00\x00\x00")), 0);
}

TEST_F(GdsiiTest, ReadsEveryElementKindWithItsFields) {
  GdsBytes b;
  // The reference library names lie in slots of 44 bytes. The first name fills its slot
  // completely, with no terminator, and the second is shorter than a slot, so both ends of the
  // splitting are covered.
  b.Library().Text(0x1F06, std::string(44, 'R') + "OTHER").Int2(0x2202, {3}).Text(0x3706, "M1");
  b.Structure("TOP");
  b.Boundary(5, {0, 0, 10, 0, 10, 10, 0, 0});
  // A negative width marks a width that magnification does not scale: -100 must come back as width
  // 100 with MagIndependent set.
  b.Rec(0x0900).Int2(0x0D02, {3}).Int2(0x0E02, {1}).Int2(0x2102, {2}).Int4(0x0F03, {-100});
  b.Int4(0x1003, {-500, 7, -100, 7}).Rec(0x1100);
  b.Rec(0x0A00).Text(0x1206, "CELL").Int2(0x1A01, {0x8000});
  // The angle is 0x5A/256 * 16^2 = 90 degrees. The explicit length 8 is needed because the literal
  // contains zero bytes, at which a plain conversion to std::string would stop.
  b.Rec(0x1C05, std::string("\x42\x5A\x00\x00\x00\x00\x00\x00", 8)).Int4(0x1003, {1, 2}).Rec(0x1100);
  // Three points belong to an array: its origin, the column end (30, 0) and the row end (0, 20).
  // The last one is expected in PositionBottomLeft.
  b.Rec(0x0B00).Text(0x1206, "ARR").Int2(0x1302, {3, 2}).Int4(0x1003, {0, 0, 30, 0, 0, 20}).Rec(0x1100);
  // A property pair after the text's data is passed over by its length.
  b.Rec(0x0C00).Int2(0x0D02, {5}).Int2(0x1602, {0}).Int2(0x1701, {5}).Int4(0x1003, {4, 4}).Text(0x1906, "IN");
  b.Int2(0x2B02, {1}).Text(0x2C06, "prop").Rec(0x1100);
  b.Rec(0x2D00).Int2(0x0D02, {1}).Int2(0x2E02, {0}).Int4(0x1003, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0}).Rec(0x1100);
  b.Rec(0x0700).Rec(0x0400);

  TGDSHandler lib;
  lib.LoadFromBytes(b.bytes);
  ASSERT_TRUE(lib.GDSLoaded) << lib.LoadError();
  EXPECT_TRUE(dialogs_.Texts().empty());
  EXPECT_EQ(lib.VerNumber, 600);
  EXPECT_EQ(lib.LibraryName, "LIB");
  EXPECT_EQ(lib.RefLibraries[0], std::string(44, 'R'));
  EXPECT_EQ(lib.RefLibraries[1], "OTHER");
  EXPECT_EQ(lib.Generations, 3);
  EXPECT_EQ(lib.MASK, "M1");
  EXPECT_DOUBLE_EQ(lib.UnitFact, 1e-9);
  EXPECT_NEAR(lib.userUnitsPerUnit, 0.001, 1e-18);
  EXPECT_EQ(lib.DateLastModify, (GdsDateTime{2024, 1, 2, 3, 4, 5}));
  // The text uses layer 5 again after the boundary, but the list names each layer once.
  EXPECT_EQ(lib.LayerList, (std::vector<int>{5, 3, 1}));
  // The extents come from the coordinates as stored. The path starts at x = -500 and has width 100
  // with extended ends, yet the minimum stays -500 and not -550, and its half width does not pull
  // Miny below 0. The array's points count as well and supply both maxima.
  EXPECT_EQ(lib.Minx, -500);
  EXPECT_EQ(lib.Maxx, 30);
  EXPECT_EQ(lib.Miny, 0);
  EXPECT_EQ(lib.Maxy, 20);

  ASSERT_EQ(lib.StructureList.size(), 1u);
  // Elements keep the order of the file, so the index selects the kind. The casts below are to
  // references: a wrong kind throws std::bad_cast and fails the test instead of reading through a
  // null pointer.
  const auto& el = lib.StructureList[0]->Elements;
  ASSERT_EQ(el.size(), 6u);
  const auto& boundary = dynamic_cast<const TGDSBoundary&>(*el[0]);
  EXPECT_EQ(boundary.Lxy.size(), 4u); // the closing point is kept
  const auto& path = dynamic_cast<const TGDSPath&>(*el[1]);
  EXPECT_EQ(path.width, 100);
  EXPECT_TRUE(path.MagIndependent);
  EXPECT_EQ(path.PathType, 2);
  const auto& sref = dynamic_cast<const TGDSStructReference&>(*el[2]);
  EXPECT_EQ(sref.Name, "CELL");
  EXPECT_EQ(sref.Strans, 0x8000);
  EXPECT_DOUBLE_EQ(sref.RotationAngle, 90.0);
  EXPECT_EQ(sref.position, (GdsPoint{1, 2}));
  const auto& aref = dynamic_cast<const TGDSArrayReference&>(*el[3]);
  EXPECT_EQ(aref.numColumns, 3);
  EXPECT_EQ(aref.numRows, 2);
  EXPECT_EQ(aref.PositionBottomLeft, (GdsPoint{0, 20}));
  const auto& text = dynamic_cast<const TGDSText&>(*el[4]);
  EXPECT_EQ(text.asciiString, "IN");
  EXPECT_EQ(text.Presentation, 5);
  EXPECT_EQ(dynamic_cast<const TGDSBox&>(*el[5]).Lxy.size(), 5u);
}

TEST_F(GdsiiTest, ZeroDateReadsAsNowAndUnfinishedStructuresAreDropped) {
  GdsBytes b;
  // Only HEADER and BGNLIB precede the structures: a library without LIBNAME and UNITS still
  // loads. All twelve date fields are zero.
  b.Int2(0x0002, {5}).Int2(0x0102, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  b.Structure("DONE").Boundary(1, {0, 0, 1, 0, 1, 1, 0, 0}).Rec(0x0700);
  // This structure has a complete boundary but no ENDSTR before the data ends, so it must not
  // reach StructureList.
  b.Structure("OPEN").Boundary(2, {0, 0, 1, 0, 1, 1, 0, 0});
  TGDSHandler lib;
  lib.LoadFromBytes(b.bytes); // no ENDLIB either
  ASSERT_TRUE(lib.GDSLoaded) << lib.LoadError();
  EXPECT_TRUE(IsValidGdsDate(lib.DateLastModify));
  // The current time cannot be compared exactly, so a valid date with a plausible year stands for
  // "now".
  EXPECT_GE(lib.DateLastModify.year, 2024);
  ASSERT_EQ(lib.StructureList.size(), 1u);
  EXPECT_EQ(lib.StructureList[0]->Name, "DONE");
}

// Each corrupt file stops the read with its message and the byte position just after the
// offending record; the library stays unloaded and the message is shown once.
// Records the standard allows between an element's header and its XY (extensions of a
// pathtype-4 path, flags, transformation records out of the usual order) are read or passed over
// by their length; none of them stops the reading.
TEST_F(GdsiiTest, StandardRecordsBeforeCoordinatesAreTakenOrPassedOver) {
  // 0x20/256 * 16^1 = 2.0, the magnification expected in the SREF case.
  const std::string mag2("\x41\x20\x00\x00\x00\x00\x00\x00", 8);
  struct Case {
    const char* what;
    GdsBytes element; // from the element's header to its ENDEL
    int pathType, width;
    double magnification;
  };
  // Each builder holds one bare element, without library or structure around it; the loop below
  // supplies the frame. In a, pathtype 4 is followed by both extension records, 0x30 and 0x31; b
  // has only the second one and puts the width before the pathtype.
  GdsBytes a, b, c, d;
  a.Rec(0x0900).Int2(0x0D02, {2}).Int2(0x0E02, {0}).Int2(0x2102, {4}).Int4(0x0F03, {500});
  a.Int4(0x3003, {250}).Int4(0x3103, {750}).Int4(0x1003, {0, 0, 20000, 0}).Rec(0x1100);
  b.Rec(0x0900).Int2(0x0D02, {2}).Int2(0x0E02, {0}).Int4(0x0F03, {500}).Int2(0x2102, {4});
  b.Int4(0x3103, {750}).Int2(0x2601, {1}).Int4(0x1003, {0, 0, 20000, 0}).Rec(0x1100);
  c.Rec(0x0A00).Text(0x1206, "CELL").Rec(0x1B05, mag2).Int2(0x1A01, {0}).Int4(0x1003, {1, 2}).Rec(0x1100);
  // The PLEX record (0x2F) stands once before LAYER and once after DATATYPE, so skipping it must
  // not depend on a single place in the element.
  d.Rec(0x0800).Int4(0x2F03, {7}).Int2(0x0D02, {1}).Int2(0x0E02, {0}).Int4(0x2F03, {8});
  d.Int4(0x1003, {0, 0, 10, 0, 10, 10, 0, 0}).Int2(0x2B02, {1}).Text(0x2C06, "p").Rec(0x1100);
  const Case cases[] = {{"pathtype 4 with its extensions", a, 4, 500, 0},
                        {"width before pathtype, flags late", b, 4, 500, 0},
                        {"MAG before STRANS", c, 0, 0, 2.0},
                        {"PLEX after LAYER, properties after XY", d, 0, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    GdsBytes file;
    file.Library().Structure("TOP");
    file.bytes += k.element.bytes;
    // The good boundary after the element under test shows that the reader found the next record
    // again. A length skipped wrongly would misread this one or lose it, and the count of 2 below
    // would fail.
    file.Boundary(1, {0, 0, 5, 0, 5, 5, 0, 0}).Rec(0x0700).Rec(0x0400);
    TGDSHandler lib;
    lib.LoadFromBytes(file.bytes);
    ASSERT_TRUE(lib.GDSLoaded) << lib.LoadError();
    const auto& el = lib.StructureList.at(0)->Elements;
    ASSERT_EQ(el.size(), 2u);
    // The element's real type decides which fields of the case are compared. The boundary has
    // neither width nor magnification to check, so only its four points are counted.
    if (const auto* p = dynamic_cast<const TGDSPath*>(el[0].get())) {
      EXPECT_EQ(p->PathType, k.pathType);
      EXPECT_EQ(p->width, k.width);
      EXPECT_EQ(p->Lxy.size(), 2u);
    } else if (const auto* r = dynamic_cast<const TGDSStructReference*>(el[0].get())) {
      EXPECT_DOUBLE_EQ(r->Magnification, k.magnification);
      EXPECT_EQ(r->position, (GdsPoint{1, 2}));
    } else {
      EXPECT_EQ(el[0]->Lxy.size(), 4u);
    }
  }
  EXPECT_TRUE(dialogs_.Texts().empty());
}

// A file is read record by record: a bad record near the start of a huge file ends the reading
// there, and pipes and devices are never opened (they could block or never end).
TEST_F(GdsiiTest, ReadingStopsAtTheFirstBadRecordAndNeverWaits) {
  const std::string dir = ::testing::TempDir();
  GdsBytes bad;
  // The empty list gives a record with no payload, just the four header bytes. DATATYPE then
  // stands where LAYER is due, which is the fault the read must stop at.
  bad.Library().Structure("TOP").Int2(0x0800, {}).Int2(0x0E02, {0}); // BOUNDARY without LAYER
  const std::string huge = dir + "huge_bad.gds";
  { std::ofstream(huge, std::ios::binary) << bad.bytes; }
  // The file grows to 3 GiB, and everything after the bad record reads as zeros. The 64-bit
  // operand matters, since 3 << 30 = 3221225472 does not fit a 32-bit int.
  std::filesystem::resize_file(huge, std::uint64_t{3} << 30); // sparse: costs no disk
  const std::string pipe = dir + "pipe_in.gds", zero = dir + "zero.gds";
  ::unlink(pipe.c_str());
  ::unlink(zero.c_str());
  // Creating a pipe fails if the name exists, hence the unlink calls above for leftovers of an
  // earlier run. Opening a pipe for reading normally blocks until a writer appears, and none ever
  // does here.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The link gives an endless source behind an ordinary .gds name: reading it to the end would
  // never finish.
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  const struct Case {
    std::string path, message;
  } cases[] = {
      {huge, "\"Layer\" command expected but not found in structure \"boundary\""},
      {pipe, "GDSII Translator: Access denied"},
      {zero, "GDSII Translator: Access denied"},
  };
  for (const Case& c : cases) {
    // The load runs under a time limit and an empty result means it did not return in time. The
    // lambda yields "loaded" on an unexpected success, so that case fails the comparison with a
    // readable text.
    const std::optional<std::string> error = test::RunWithWatchdog(
        [&] {
          TGDSHandler lib;
          lib.LoadFromFile(c.path);
          return lib.GDSLoaded ? std::string("loaded") : lib.LoadError();
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(error.has_value()) << c.path << " was still being read after 10 s";
    // Only the start is compared, because a format fault is followed by the byte position.
    EXPECT_EQ(error->substr(0, c.message.size()), c.message) << c.path;
  }
  // The DXF reader opens only regular files too.
  for (const std::string& path : {pipe, zero}) {
    const std::optional<std::string> error = test::RunWithWatchdog(
        [&] {
          // The DXF reader throws where TGDSHandler stores its error, so the text is caught here
          // and turned into a result. It carries no "GDSII Translator: " prefix and can be
          // compared whole.
          try {
            DxfFromFile(path, nullptr);
          } catch (const CadFileError& e) {
            return std::string(e.what());
          }
          return std::string("read");
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(error.has_value()) << path;
    EXPECT_EQ(*error, "Access denied") << path;
  }
}

TEST_F(GdsiiTest, CorruptFilesGiveTheirMessages) {
  struct Case {
    std::string name;
    GdsBytes bad;   // up to and including the offending record
    GdsBytes after; // what follows it
    std::string message;
    bool positioned = true;
  };
  // Eight zero bytes are one point, (0, 0), which is a well-formed payload for XY; the cases using
  // it fail for another reason.
  const std::string xy4 = std::string(8, '\0');
  std::vector<Case> cases;
  // The message comes before the trailing bytes here, unlike in Case, so that cases with nothing
  // after the fault can leave the last argument out.
  auto add = [&](std::string name, GdsBytes bad, std::string message, GdsBytes after = {}) {
    cases.push_back({std::move(name), std::move(bad), std::move(after), std::move(message)});
  };
  // Two values make a payload of 4 bytes where the version takes 2. The record is 8 bytes long in
  // all, so the expected message ends with "byte number 8".
  add("header length", GdsBytes().Int2(0x0002, {5, 0}),
      "Wrong file format: header record does not match needed dimensions");
  add("bgnlib length", GdsBytes().Int2(0x0002, {5}).Int2(0x0102, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
      "Wrong file format: BGNLIB record does not match needed dimension");
  add("units length", GdsBytes().Library().Rec(0x0305, std::string(8, '\0')),
      "UNITS record does not match needed dimensions");
  add("format length", GdsBytes().Library().Int2(0x3602, {1, 2}),
      "FORMAT record does not match needed dimensions");
  add("generations length", GdsBytes().Library().Int2(0x2202, {}),
      "GENERATIONS record does not match needed dimensions");
  add("reflibs empty", GdsBytes().Library().Rec(0x1F06), "REFLIBS record does not match needed dimensions");
  add("endstr alone", GdsBytes().Library().Rec(0x0700),
      "\"ENDStr\" command found while not defining a structure, before a previous \"BGNSTR\" command");
  add("bgnstr twice",
      GdsBytes().Library().Structure("A").Int2(0x0502, {2024, 1, 1, 0, 0, 0, 2024, 1, 1, 0, 0, 0}),
      "\"BGNStr\" command found while defining a structure, before a previous \"ENDSTR\" command",
      GdsBytes().Text(0x0606, "B"));
  // BOUNDARY arrives where STRNAME is due, so the position reported is the one after BOUNDARY and
  // not after BGNSTR.
  add("strname missing",
      GdsBytes().Library().Int2(0x0502, {2024, 1, 1, 0, 0, 0, 2024, 1, 1, 0, 0, 0}).Rec(0x0800),
      "\"StrName\" missing while defining a structure");
  add("boundary outside", GdsBytes().Library().Rec(0x0800),
      "\"Boundary\" element description found while not defining a structure");
  add("box outside", GdsBytes().Library().Rec(0x2D00),
      "\"Box\" structure description found while not defining a structure");
  // Three 32-bit values are 12 bytes, one and a half points; the message ends with that byte
  // count.
  add("boundary xy of 12 bytes",
      GdsBytes()
          .Library()
          .Structure("A")
          .Rec(0x0800)
          .Int2(0x0D02, {1})
          .Int2(0x0E02, {0})
          .Int4(0x1003, {0, 0, 1}),
      "\"XY\" invalid number of coordinates specified 12");
  add("boundary without datatype",
      GdsBytes().Library().Structure("A").Rec(0x0800).Int2(0x0D02, {1}).Rec(0x1003, xy4),
      "\"Datatype\" command expected but not found in structure boundary");
  add("path without layer", GdsBytes().Library().Structure("A").Rec(0x0900).Int2(0x0E02, {1}),
      "\"Layer\" command expected but noy found in structure Path");
  // ENDEL belongs to the faulty part: the string may still come after XY, so its absence shows
  // only when the element ends.
  add("text without string",
      GdsBytes()
          .Library()
          .Structure("A")
          .Rec(0x0C00)
          .Int2(0x0D02, {1})
          .Int2(0x1602, {0})
          .Rec(0x1003, xy4)
          .Rec(0x1100),
      "\"ASCIISTRING\" command expected but not found in structure Text");
  add("sref without sname", GdsBytes().Library().Structure("A").Rec(0x0A00).Rec(0x1003, xy4),
      "\"SNAME\" command expected but noy found in structure SREF");
  // Two points are 16 bytes, while an array needs three points, 24 bytes. The count is joined to
  // the message without a space.
  add("aref xy of 16 bytes",
      GdsBytes()
          .Library()
          .Structure("A")
          .Rec(0x0B00)
          .Text(0x1206, "C")
          .Int2(0x1302, {1, 1})
          .Int4(0x1003, {0, 0, 1, 1}),
      "\"XY\" invalid number of coordinates specified for array AREF16");
  add("elflags length", GdsBytes().Library().Structure("A").Rec(0x0800).Int2(0x2601, {0, 0}),
      "\"Eflags\" is not followed by the right number of bytes ");
  GdsBytes tooShort = GdsBytes().Library();
  // The length field counts its own header, so 4 is the smallest possible value. The reported
  // position includes all four header bytes, although the record claims only two.
  tooShort.bytes += std::string("\x00\x02\x11\x00", 4); // a length of 2 would never advance
  add("record shorter than its header", tooShort, "Wrong file format: record length 2 is too short",
      GdsBytes().Structure("X"));

  for (const Case& c : cases) {
    dialogs_.Clear();
    TGDSHandler lib;
    lib.LoadFromBytes(c.bad.bytes + c.after.bytes);
    // The position is the size of the bad part alone. Where bytes follow it, this also proves that
    // the reader did not go on into them before reporting.
    const std::string expected =
        c.message + "\r\nError occured at or near byte number " + std::to_string(c.bad.bytes.size());
    EXPECT_FALSE(lib.GDSLoaded) << c.name;
    EXPECT_EQ(lib.LoadError(), expected) << c.name;
    // Comparing the whole list requires exactly one box, with the same text as LoadError().
    EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{expected}) << c.name;
  }

  // A file that ends inside a record is reported through the translator's own text.
  TGDSHandler lib;
  GdsBytes cut = GdsBytes().Library().Structure("A");
  // The header announces 0x20 = 32 bytes, so 28 bytes of payload should follow, but the data ends
  // here.
  cut.bytes += std::string("\x00\x20\x08\x00", 4);
  lib.LoadFromBytes(cut.bytes);
  EXPECT_FALSE(lib.GDSLoaded);
  EXPECT_EQ(lib.LoadError(), "GDSII Translator: Read beyond end of file");
}

// A fault of the format is shown in the reader's own box, "GDS Read Error"; a file that cannot be
// read to its end, or not opened at all, in the program's plain warning box.
TEST_F(GdsiiTest, ErrorBoxesCarryTheReadersCaption) {
  // Takes both kinds of box, the plain one and the one with a caption of its own, and notes the
  // caption shown. Both pass the request on to HeadlessDialogs, which keeps the text for Texts().
  struct Captioning : HeadlessDialogs, CaptionedDialogs {
    std::vector<std::string> captions;
    int Ask(const DialogRequest& request, bool unattended) override {
      captions.push_back(MsgDlgTypeCaption(request.type));
      return HeadlessDialogs::Ask(request, unattended);
    }
    int AskCaptioned(const DialogRequest& request, const std::string& caption, bool) override {
      captions.push_back(caption);
      // The qualified call goes straight to the base class. Through the override above, the same
      // box would be noted twice.
      return HeadlessDialogs::Ask(request, false);
    }
  } captioning;
  SetDialogService(&captioning);
  GdsBytes cut = GdsBytes().Library().Structure("A");
  cut.bytes += std::string("\x00\x20\x08\x00", 4);
  const struct {
    const char* what;
    std::function<void(TGDSHandler&)> load;
    const char* caption;
  } cases[] = {
      {"a format fault", [](TGDSHandler& lib) { lib.LoadFromBytes(GdsBytes().Library().Rec(0x0800).bytes); },
       "GDS Read Error"},
      {"a file that ends inside a record", [&cut](TGDSHandler& lib) { lib.LoadFromBytes(cut.bytes); },
       "Warning"},
      {"a file that cannot be opened", [](TGDSHandler& lib) { lib.LoadFromFile("/nowhere/missing.gds"); },
       "Warning"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    captioning.captions.clear();
    captioning.Clear();
    TGDSHandler lib;
    c.load(lib);
    EXPECT_FALSE(lib.GDSLoaded);
    EXPECT_EQ(captioning.captions, std::vector<std::string>{c.caption});
    EXPECT_EQ(captioning.Texts(), std::vector<std::string>{lib.LoadError()});
  }
  // The local service ends with the test body, before TearDown runs, so the fixture's service has
  // to be back in place by then.
  SetDialogService(&dialogs_);
}

TEST_F(GdsiiTest, WrittenLibraryReadsBackUnchanged) {
  TGDSHandler out;
  out.VerNumber = 5;
  out.LibraryName = "TOP"; // odd length: one padding byte
  out.DateLastModify = {2025, 6, 7, 8, 9, 10};
  out.DateLastAccess = {2025, 6, 7, 8, 9, 11};
  for (const char* name : {"MAIN", "SUB"}) {
    auto s = std::make_unique<TGDSStructure>();
    s->Name = name;
    s->DateLastModify = s->DateLastAccess = out.DateLastModify;
    // 0 and 65535 are the limits of the unsigned 16-bit field a layer is stored in; 65535 would
    // come back as -1 if it were read as signed.
    for (int layer : {0, 2, 65535}) {
      auto b = std::make_unique<TGDSBoundary>();
      b->Layer = layer;
      // The points reach both ends of the 32-bit range, and the first is repeated at the end to
      // close the outline. With layer 0 every y is 0, and this flat outline must survive unchanged
      // too.
      b->Lxy = {
          {-2147483647 - 1, 0}, {2147483647, 0}, {2147483647, layer}, {-5, layer}, {-2147483647 - 1, 0}};
      s->Elements.push_back(std::move(b));
    }
    s->Elements.push_back(std::make_unique<TGDSPath>()); // not written
    out.StructureList.push_back(std::move(s));
  }
  // HEADER takes 4 + 2 bytes and BGNLIB 4 + 24, so the third record starts at offset 34.
  const std::string bytes = out.WriteToBytes();
  // LIBNAME "TOP" is the 8-byte record 00 08 02 06 'T' 'O' 'P' 00 after HEADER and BGNLIB.
  EXPECT_EQ(bytes.substr(34, 8), std::string("\x00\x08\x02\x06TOP\x00", 8));

  TGDSHandler in;
  in.LoadFromBytes(bytes);
  ASSERT_TRUE(in.GDSLoaded) << in.LoadError();
  EXPECT_EQ(in.VerNumber, 5);
  EXPECT_EQ(in.LibraryName, "TOP");
  EXPECT_EQ(in.DateLastAccess, out.DateLastAccess);
  // The units were never set on the written library, so this is the value the writer puts out by
  // default.
  EXPECT_DOUBLE_EQ(in.MetersPerUnit, 1e-9);
  ASSERT_EQ(in.StructureList.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(in.StructureList[i]->Name, out.StructureList[i]->Name);
    ASSERT_EQ(in.StructureList[i]->Elements.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      const auto& a = dynamic_cast<const TGDSBoundary&>(*out.StructureList[i]->Elements[k]);
      const auto& b = dynamic_cast<const TGDSBoundary&>(*in.StructureList[i]->Elements[k]);
      EXPECT_EQ(b.Layer, a.Layer);
      EXPECT_EQ(b.Lxy, a.Lxy);
    }
  }
}

TEST_F(GdsiiTest, WriterRefusesWhatTheFormatCannotHold) {
  // Builds a library with one boundary whose layer and point count are the only things that vary.
  // The points are all the same, since only their number matters to the size check.
  auto libraryWith = [](int layer, std::size_t points) {
    auto lib = std::make_unique<TGDSHandler>();
    auto s = std::make_unique<TGDSStructure>();
    s->Name = "S";
    auto b = std::make_unique<TGDSBoundary>();
    b->Layer = layer;
    b->Lxy.assign(points, GdsPoint{1, 1});
    s->Elements.push_back(std::move(b));
    lib->StructureList.push_back(std::move(s));
    return lib;
  };
  // The record length is a 16-bit field that includes the header. 8191 points give 8191 * 8 + 4 =
  // 65532, which fits; 8192 points give 65540, which exceeds 65535.
  EXPECT_NO_THROW(libraryWith(1, 8191)->WriteToBytes());
  EXPECT_THROW(libraryWith(1, 8192)->WriteToBytes(), CadFileError);
  EXPECT_THROW(libraryWith(65536, 5)->WriteToBytes(), CadFileError);
  EXPECT_THROW(libraryWith(-1, 5)->WriteToBytes(), CadFileError);

  const std::string path = ::testing::TempDir() + "gdsii_refused.gds";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("old", f);
    std::fclose(f);
  }
  // The refusal must come before the target is opened for writing, because opening it would
  // already empty the old file.
  EXPECT_THROW(libraryWith(1, 9000)->WriteToFile(path), CadFileError);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  char buf[8] = {};
  ASSERT_TRUE(f);
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 3u); // the old file is untouched
  std::fclose(f);
  std::remove(path.c_str());
}

} // namespace
} // namespace quelmar
