// Enhanced metafiles: the header a recording writes, replay to the pixel against drawing
// directly, the bounded reader, named files, and the device sizes DCs answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/gdi/metafile.h"
#include "platform/gdi/printer.h"
#include "platform/kernel/last_error.h"
#include "platform/gdi/tests/metafile_scene.h"
#include "testing/canvas.h"
#include "testing/emf_reader.h"
#include "testing/scratch_folder.h"

namespace {

using testkit::Canvas;
using metafiletest::drawScene;

constexpr char kDescription[] = "Solvarien\0ViewImage\0";  // the literal's own NUL ends it
// Frames are in hundredths of a millimetre: 400 * 27100 / 1024 = 10585 and 300 * 20300 / 768 =
// 7929, both rounded down.
const RECT kFrame{0, 0, 10585, 7929};                     // 400 x 300 pixels of the 1024 x 768 screen

// The first call, without a buffer, only answers the size; the second fills the bytes and must
// report the same count.
std::vector<uint8_t> bitsOf(HENHMETAFILE h) {
  std::vector<uint8_t> b(GetEnhMetaFileBits(h, 0, nullptr));
  EXPECT_EQ(GetEnhMetaFileBits(h, static_cast<UINT>(b.size()), b.data()), b.size());
  return b;
}

// The caller deletes the handle returned. With an unwritable path the recording DC is still
// expected to be valid, and the failure shows as 0 from CloseEnhMetaFile.
HENHMETAFILE recordScene(const char* file = nullptr) {
  HDC mdc = CreateEnhMetaFileA(0, file, &kFrame, kDescription);
  EXPECT_NE(mdc, 0u);
  drawScene(mdc);
  return CloseEnhMetaFile(mdc);
}

TEST(EnhMetaFile, HeaderCarriesFrameDeviceAndDescriptionAndEveryRecordIsSound) {
  HENHMETAFILE h = recordScene();
  ASSERT_NE(h, 0u);
  ENHMETAHEADER hd{};
  ASSERT_EQ(GetEnhMetaFileHeader(h, sizeof hd, &hd), sizeof hd);
  EXPECT_EQ(hd.iType, 1u);
  EXPECT_EQ(hd.dSignature, 0x464D4520u);
  // Stored low byte first, the word reads 20 45 4D 46, a space and then EMF.
  EXPECT_EQ(std::memcmp(&hd.dSignature, " EMF", 4), 0);
  EXPECT_EQ((std::vector<LONG>{hd.rclFrame.left, hd.rclFrame.top, hd.rclFrame.right, hd.rclFrame.bottom}),
            (std::vector<LONG>{0, 0, 10585, 7929}));
  EXPECT_EQ(hd.szlDevice.cx, 1024);
  EXPECT_EQ(hd.szlDevice.cy, 768);
  // 1024 pixels at 96 an inch are 270.9 mm and 768 are 203.2 mm, rounded to whole millimetres.
  EXPECT_EQ(hd.szlMillimeters.cx, 271);
  EXPECT_EQ(hd.szlMillimeters.cy, 203);
  // Nine letters and a NUL, twice, make 20 UTF-16 units, hence the 40 bytes copied below; the
  // literal's closing NUL is not counted.
  EXPECT_EQ(hd.nDescription, 20u);
  std::vector<uint8_t> b = bitsOf(h);
  EXPECT_EQ(hd.nBytes, b.size());
  std::u16string want = u"Solvarien";
  want += u'\0';
  want += u"ViewImage";
  want += u'\0';
  std::u16string got(20, u'\0');
  std::memcpy(&got[0], b.data() + hd.offDescription, 40);
  EXPECT_EQ(got, want);
  testkit::EmfWalk walk = testkit::WalkEmf(b);
  EXPECT_EQ(walk.fault, "");
  // The walk lists the header as record 0, so its size matches nRecords, which counts the header
  // too.
  EXPECT_EQ(walk.records.size(), hd.nRecords);
  // Text is kept as UTF-16, and the drawing's objects are made and selected by index.
  auto has = [&](uint32_t type) {
    for (auto& r : walk.records)
      if (r.type == type) return true;
    return false;
  };
  for (uint32_t type : {EMR_EXTTEXTOUTW, EMR_CREATEPEN, EMR_CREATEBRUSHINDIRECT, EMR_EXTCREATEFONTINDIRECTW,
                        EMR_SELECTOBJECT, EMR_DELETEOBJECT, EMR_BITBLT, EMR_STRETCHBLT, EMR_POLYGON, EMR_SETROP2})
    EXPECT_TRUE(has(type)) << type;
  DeleteEnhMetaFile(h);
}

TEST(EnhMetaFile, PlayedAtItsSizeGivesThePixelsOfDrawingDirectly) {
  // Both start from the same grey, since whatever the scene leaves unpainted is compared as well.
  Canvas direct(400, 300, RGB(90, 90, 90)), played(400, 300, RGB(90, 90, 90));
  drawScene(direct.dc);
  HENHMETAFILE h = recordScene();
  // kFrame stands for 400 x 300 pixels, so this target plays one to one; any other size would
  // scale the drawing and the pixels could not be compared.
  RECT all{0, 0, 400, 300};
  ASSERT_TRUE(PlayEnhMetaFile(played.dc, h, &all));
  EXPECT_EQ(played.pixels(), direct.pixels());
  // The comparison is over a real drawing: text, the stretched symbol and the blit are there.
  EXPECT_EQ(played.at(320, 215), RGB(255, 0, 255));
  EXPECT_EQ(played.at(62, 62), RGB(255, 0, 255));
  EXPECT_EQ(played.inked(RGB(250, 250, 240)).size() > 1000, true);
  // Any pixel of the text colour inside this box will do, so the check does not hang on the shape
  // of a glyph.
  bool text = false;
  for (int x = 150; x < 250 && !text; ++x)
    for (int y = 135; y < 152 && !text; ++y) text = played.at(x, y) == RGB(10, 10, 120);
  EXPECT_TRUE(text);
  // Playing leaves the target's objects and attributes as they were.
  EXPECT_EQ(GetCurrentObject(played.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetROP2(played.dc), R2_COPYPEN);
  EXPECT_EQ(GetBkMode(played.dc), OPAQUE);
  DeleteEnhMetaFile(h);
}

TEST(EnhMetaFile, FrameIsMappedOntoTheTargetRectangle) {
  HDC mdc = CreateEnhMetaFileA(0, nullptr, &kFrame, kDescription);
  RECT r{100, 50, 200, 150};
  FillRect(mdc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HENHMETAFILE h = CloseEnhMetaFile(mdc);
  Canvas half(200, 150, 0xFFFFFF);
  RECT target{0, 0, 200, 150};
  PlayEnhMetaFile(half.dc, h, &target);
  // Half size: the square covers [50, 100) x [25, 75).
  EXPECT_EQ(half.at(50, 25), 0u);
  EXPECT_EQ(half.at(99, 74), 0u);
  // The pixels just past the left, right and bottom edges stay white, so scaling must not round
  // the square outwards.
  EXPECT_EQ(half.at(49, 25), 0xFFFFFFu);
  EXPECT_EQ(half.at(100, 74), 0xFFFFFFu);
  EXPECT_EQ(half.at(99, 75), 0xFFFFFFu);
  DeleteEnhMetaFile(h);
}

TEST(EnhMetaFile, CopiesAreIndependentAndBitsReadBack) {
  HENHMETAFILE h = recordScene();
  HENHMETAFILE copy = CopyEnhMetaFileA(h, nullptr);
  std::vector<uint8_t> b = bitsOf(h);
  // The original goes before the copy is read, so a copy leaning on its handle would fail here.
  // The second delete must find the handle gone.
  ASSERT_TRUE(DeleteEnhMetaFile(h));
  EXPECT_FALSE(DeleteEnhMetaFile(h));
  EXPECT_EQ(bitsOf(copy), b);
  HENHMETAFILE again = SetEnhMetaFileBits(static_cast<UINT>(b.size()), b.data());
  ASSERT_NE(again, 0u);
  Canvas a(400, 300), c(400, 300);
  RECT all{0, 0, 400, 300};
  PlayEnhMetaFile(a.dc, copy, &all);
  PlayEnhMetaFile(c.dc, again, &all);
  EXPECT_EQ(a.pixels(), c.pixels());
  DeleteEnhMetaFile(copy);
  DeleteEnhMetaFile(again);
}

// Word at offset set to value in a copy of good bytes.
std::vector<uint8_t> patched(std::vector<uint8_t> b, size_t at, uint32_t value) {
  // Low byte first, as metafile words are stored. The offset must leave room for four bytes:
  // patching 0x464D4521 at 40 writes 21 45 4D 46.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
  return b;
}

TEST(EnhMetaFile, ReaderRefusesUnsoundBytesWithADeclaredError) {
  HENHMETAFILE h = recordScene();
  std::vector<uint8_t> good = bitsOf(h);
  DeleteEnhMetaFile(h);
  testkit::EmfWalk walk = testkit::WalkEmf(good);
  ASSERT_EQ(walk.fault, "");
  // Record 0 is the header, so first is the record right after it; last is the closing EOF record.
  size_t first = walk.records[1].offset, last = walk.records.back().offset;
  size_t poly = 0, blit = 0;
  // Keeps the last record of each kind. The scene has to draw both, or the offset stays 0 and the
  // patches below hit the header instead.
  for (auto& r : walk.records) {
    if (r.type == EMR_POLYLINE) poly = r.offset;
    if (r.type == EMR_BITBLT) blit = r.offset;
  }
  // Where bytes are cut off, the header is patched to agree, so that the missing end is the only
  // fault: its word at 48 is the byte count and the one at 52 the record count. Cutting 4 bytes
  // damages the EOF record; noEof drops it whole, so the record count falls by one too.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 4);
  std::vector<uint8_t> noEof(good.begin(), good.begin() + last);
  // Each record starts with its type and, at 4, its size. A polyline has its point count at 24. A
  // blit has the size of its bits at 96, and here its bitmap header at 100, with the width 4 bytes
  // into that.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"truncated", patched(truncated, 48, static_cast<uint32_t>(truncated.size()))},
      {"nBytes past the end", patched(good, 48, static_cast<uint32_t>(good.size() + 4))},
      {"wrong signature", patched(good, 40, 0x464D4521)},
      {"header size past the end", patched(good, 4, static_cast<uint32_t>(good.size() + 8))},
      {"record count past the end", patched(good, 52, walk.headerRecords + 1)},
      {"record count short", patched(good, 52, walk.headerRecords - 1)},
      {"record shorter than 8", patched(good, first + 4, 4)},
      {"record size not a multiple of 4", patched(good, first + 4, walk.records[1].size + 2)},
      {"oversized record", patched(good, first + 4, static_cast<uint32_t>(good.size()))},
      {"unknown type", patched(good, first, 500)},
      {"second header", patched(good, first, EMR_HEADER)},
      {"no EOF last", patched(patched(noEof, 48, static_cast<uint32_t>(last)), 52, walk.headerRecords - 1)},
      {"point count past the record", patched(good, poly + 24, 1000000)},
      {"bitmap bits past the record", patched(good, blit + 96, 0x7FFFFFFF)},
      {"bitmap wider than its bits", patched(good, blit + 100 + 4, 100000)},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the error read below cannot be left over from the one before.
    SetLastError(0);
    EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(c.bytes.size()), c.bytes.data()), 0u) << c.name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.name;
  }
}

TEST(EnhMetaFile, NamedFileIsWrittenWholeAndOutlivesTheHandle) {
  testkit::ScratchFolder folder("emf");
  std::string path = folder.File("out.emf");
  HENHMETAFILE h = recordScene(path.c_str());
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(DeleteEnhMetaFile(h));
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(folder.Path())) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);  // no temporary file left beside it
  HENHMETAFILE back = GetEnhMetaFileA(path.c_str());
  ASSERT_NE(back, 0u);
  EXPECT_EQ(testkit::WalkEmf(bitsOf(back)).fault, "");
  HENHMETAFILE copy = CopyEnhMetaFileA(back, folder.File("copy.emf").c_str());
  EXPECT_NE(copy, 0u);
  EXPECT_TRUE(std::filesystem::exists(folder.File("copy.emf")));
  DeleteEnhMetaFile(back);
  DeleteEnhMetaFile(copy);
  // A file that cannot be written gives no metafile, and no file.
  std::string missing = folder.File("no/such/folder.emf");
  EXPECT_EQ(recordScene(missing.c_str()), 0u);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(EnhMetaFile, StateRecordsReplayClipSavedStatesAndMapping) {
  HDC mdc = CreateEnhMetaFileA(0, nullptr, &kFrame, kDescription);
  metafiletest::drawStates(mdc);
  HENHMETAFILE h = CloseEnhMetaFile(mdc);
  ASSERT_NE(h, 0u);
  Canvas direct(400, 300), played(400, 300);
  metafiletest::drawStates(direct.dc);
  RECT all{0, 0, 400, 300};
  ASSERT_TRUE(PlayEnhMetaFile(played.dc, h, &all));
  EXPECT_EQ(played.pixels(), direct.pixels());
  EXPECT_EQ(GetMapMode(played.dc), MM_TEXT) << "the target's mapping is given back";
  std::vector<uint8_t> b = bitsOf(h);
  DeleteEnhMetaFile(h);
  testkit::EmfWalk walk = testkit::WalkEmf(b);
  ASSERT_EQ(walk.fault, "");
  std::vector<uint32_t> types;
  size_t clip = 0;
  for (auto& r : walk.records) {
    types.push_back(r.type);
    // Keeps only the first clip region record, whose offset the patch at the end needs; 0 means
    // none found so far.
    if (r.type == EMR_EXTSELECTCLIPRGN && !clip) clip = r.offset;
  }
  for (DWORD t : {EMR_SAVEDC, EMR_RESTOREDC, EMR_INTERSECTCLIPRECT, EMR_EXTSELECTCLIPRGN, EMR_PAINTRGN, EMR_SETMAPMODE,
                  EMR_SETWINDOWEXTEX, EMR_SETWINDOWORGEX, EMR_SETVIEWPORTEXTEX, EMR_SETVIEWPORTORGEX})
    EXPECT_NE(std::find(types.begin(), types.end(), t), types.end()) << t;
  // The thick pen a saved state names is deleted only after the restore that selects it again,
  // so a player that frees deleted objects at once still has it.
  uint32_t thick = 0;
  // Offsets serve as order here: records are played from the front, so a greater offset means
  // later. 0 stands for not found, as the header occupies that offset.
  size_t deleted = 0, restored = 0;
  for (auto& r : walk.records) {
    // For pen creation and object deletion this word is the object's index. A record of only 8
    // bytes, such as EMR_SAVEDC, yields the next record's type instead, so the value counts only
    // once the type is checked.
    uint32_t index = testkit::EmfWord(b, r.offset + 8);
    // The pen's width is 16 bytes in; width 3 picks out the thick pen.
    if (r.type == EMR_CREATEPEN && testkit::EmfWord(b, r.offset + 16) == 3) thick = index;
    if (r.type == EMR_RESTOREDC && !restored) restored = r.offset;
    // A freed index may be given to a later object, so only the first delete after the pen's
    // creation counts.
    if (r.type == EMR_DELETEOBJECT && thick && index == thick && !deleted) deleted = r.offset;
  }
  ASSERT_NE(thick, 0u);
  EXPECT_GT(deleted, restored);
  // A clip whose rectangle count reaches past its record is refused.
  std::vector<uint8_t> bad = patched(b, clip + 16 + 8, 100000);
  SetLastError(0);
  EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(bad.size()), bad.data()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST(DeviceCaps, ScreenMemoryAndMetafileDCsAnswerTheScreen) {
  HDC screen = GetDC(0);
  Canvas memory(10, 10);
  // Without a reference DC the recording takes the screen as its device, so all three kinds must
  // give the same answers.
  HDC mdc = CreateEnhMetaFileA(0, nullptr, nullptr, nullptr);
  for (HDC dc : {screen, memory.dc, mdc}) {
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 768);
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 271);
    EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), 203);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  }
  // Text is measured on the metafile DC as on its reference.
  SIZE onScreen{}, onMeta{};
  GetTextExtentPoint32A(screen, "Loadings", 8, &onScreen);
  GetTextExtentPoint32A(mdc, "Loadings", 8, &onMeta);
  EXPECT_EQ(onMeta.cx, onScreen.cx);
  EXPECT_EQ(onMeta.cy, onScreen.cy);
  DeleteEnhMetaFile(CloseEnhMetaFile(mdc));
  // The screen DC obtained earlier must answer the new size at once. The size outlives this test,
  // so 1024 x 768 has to be put back at the end: kFrame and the header test rest on it.
  platform::SetScreenDeviceSize(800, 600);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 800);
  EXPECT_EQ(GetDeviceCaps(screen, HORZSIZE), 212);  // 800 pixels at 96 an inch
  // 600 pixels at 96 an inch are 158.75 mm, rounded up to 159.
  EXPECT_EQ(GetDeviceCaps(screen, VERTSIZE), 159);
  platform::SetScreenDeviceSize(1024, 768);
  ReleaseDC(0, screen);
}

}  // namespace
