// gtest comes before the X headers, whose None and Bool macros it would meet.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <cairo.h>

#include <chrono>
#include <cstring>
#include <sstream>

#include "platform/gdi/gdi.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/x11/selection.h"
#include "platform/user/x11/tests/x11_child.h"

namespace {

using x11test::Child;
using x11test::Ours;

// Exercises the clipboard against other X clients in both directions. What the tests copy is read
// back by an xclip child, and selections held by xclip, by a forked client with a chosen fault or
// by a connection that never replies are read through the clipboard calls. Our own events must be
// served while a child runs, since this same process has to answer its requests; Child::Output and
// Child::Serve do that. The watcher procedure counts WM_DESTROYCLIPBOARD in a shared counter that
// SetUp resets.
int destroyClipboardSeen = 0;

LRESULT watcher(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROYCLIPBOARD) ++destroyClipboardSeen;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// c_str has a NUL after the last byte, so the block for "ours" is 5 bytes long.
HGLOBAL block(const std::string& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
  std::memcpy(GlobalLock(h), bytes.c_str(), bytes.size() + 1);
  GlobalUnlock(h);
  return h;
}

// Takes the block's whole size, closing NUL included, so expected values need one byte more than
// the text. The marker for a null handle keeps missing data apart from empty data.
std::string bytesOf(HANDLE h) {
  if (!h) return "<none>";
  const char* p = static_cast<const char*>(GlobalLock(h));
  std::string out(p, GlobalSize(h));
  GlobalUnlock(h);
  return out;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A text of the given size, every byte ASCII, no two neighbouring chunks alike.
std::string bigText(size_t size) {
  std::string out;
  out.reserve(size);
  // The numbers keep growing, so a piece lost, doubled or swapped on the way changes the text. The
  // final resize cuts the last chunk to the exact size.
  for (size_t i = 0; out.size() < size; ++i) out += std::to_string(i) + (i % 10 == 9 ? "\r\n" : "\t");
  out.resize(size);
  return out;
}

std::vector<std::string> xclip(std::initializer_list<const char*> more) {
  std::vector<std::string> args{"xclip", "-selection", "clipboard"};
  for (const char* m : more) args.emplace_back(m);
  return args;
}

// A picture whose every pixel differs from its neighbours.
HBITMAP picture(int width, int height) {
  HBITMAP b = CreateBitmap(width, height, 1, 32, nullptr);
  int w, h;
  uint32_t* p = BitmapPixels(b, &w, &h);
  // At 20 x 10 the largest values are 19 * 12 = 228 and 9 * 25 = 225, so each colour stays in its
  // byte; from x = 22 red would run past it. Pixel (3, 2) is 0x243201.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p[y * width + x] = static_cast<uint32_t>((x * 12) << 16 | (y * 25) << 8 | (x ^ y));
  return b;
}

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct PngReader {
  const std::string& bytes;
  size_t at = 0;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->bytes.data() + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// The pixels of a PNG as Cairo reads them, 0x00RRGGBB rows top down.
std::vector<uint32_t> pngPixels(const std::string& png, int* width, int* height) {
  PngReader r{png};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readPng, &r);
  std::vector<uint32_t> out;
  *width = *height = 0;
  // A PNG that Cairo cannot read leaves the vector empty and both sizes 0.
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    *width = cairo_image_surface_get_width(s);
    *height = cairo_image_surface_get_height(s);
    for (int y = 0; y < *height; ++y) {
      auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
      for (int x = 0; x < *width; ++x) out.push_back(row[x] & 0xFFFFFF);
    }
  }
  cairo_surface_destroy(s);
  return out;
}

// WrongType lists UTF8_STRING but answers it with an integer, TargetsInBytes writes TARGETS in
// 8-bit items, and IncrThatStops announces an INCR transfer and never sends a chunk.
enum class Fault { WrongType, TargetsInBytes, IncrThatStops };

// Another client, forked, that owns the selection and answers with the fault; ready once it owns.
pid_t faultyOwner(Fault fault) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = fork();
  if (pid != 0) {
    // The parent drops its write end before reading; otherwise a child that exits early would
    // leave the read waiting, as the pipe would never report its end.
    close(ready[1]);
    char c = 0;
    if (pid < 0 || read(ready[0], &c, 1) != 1) pid = -1;
    close(ready[0]);
    return pid;
  }
  ::Display* d = XOpenDisplay(x11test::Server().Name().c_str());
  // _exit ends the forked copy at once, without running the exit handlers it inherited from the
  // test process.
  if (!d) _exit(1);
  auto atom = [d](const char* name) { return XInternAtom(d, name, False); };
  ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, atom("CLIPBOARD"), w, CurrentTime);
  // The server has handled the ownership request before the parent is told, so the parent finds
  // this client as owner.
  XSync(d, False);
  if (write(ready[1], "r", 1) != 1) _exit(1);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != SelectionRequest) continue;
    XSelectionRequestEvent& r = e.xselectionrequest;
    if (r.target == atom("TARGETS") && fault == Fault::TargetsInBytes) {
      XChangeProperty(d, r.requestor, r.property, XA_ATOM, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>("abcde"), 5);
    } else if (r.target == atom("TARGETS")) {
      // Xlib takes 32-bit property items as an array of long, even where long has 64 bits.
      long targets[] = {static_cast<long>(atom("TARGETS")), static_cast<long>(atom("UTF8_STRING"))};
      XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets), 2);
    } else if (fault == Fault::WrongType) {
      long n = 42;
      XChangeProperty(d, r.requestor, r.property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&n), 1);
    } else {
      // The value is the announced size. No chunk follows, so the reader has to give up by its own
      // time limit.
      long size = 1000;
      XChangeProperty(d, r.requestor, r.property, atom("INCR"), 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&size), 1);
    }
    // The notice goes out after the property is written, because the requestor fetches the
    // property when it sees the notice.
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.property = r.property;
    reply.xselection.time = r.time;
    XSendEvent(d, r.requestor, False, NoEventMask, &reply);
    XSync(d, False);
  }
}

class X11Clipboard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASS wc{0, watcher, 0, 0, 0, "X11ClipboardWatcher"};
    RegisterClass(&wc);
  }
  void SetUp() override {
    SKIP_WITHOUT_X_SERVER(x11test::Server());
    // Running xclip with -version only finds out whether the program can be started; the temporary
    // Child cleans up its process at once.
    if (!Child({"xclip", "-version"}).Started()) GTEST_SKIP() << "xclip is not installed";
    owner = CreateWindowEx(0, "X11ClipboardWatcher", "owner", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    destroyClipboardSeen = 0;
  }
  void TearDown() override {
    if (IsWindow(owner)) DestroyWindow(owner);
    x11test::Settle();
  }
  // Puts each format's data as the owner window.
  void copy(std::vector<std::pair<UINT, HANDLE>> data) {
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    // The handles belong to the clipboard from here on, so tests do not free them.
    for (auto& [format, h] : data) SetClipboardData(format, h);
    CloseClipboard();
  }
  // Runs xclip on our selection: its output and exit status.
  std::string out(const char* target, int* status = nullptr) {
    Child c(xclip({"-o", "-t", target}));
    return c.Output(status);
  }
  // Until another client holds the selection.
  static bool othersOwn(int seconds = 5) {
    Atom clipboard = XInternAtom(Ours(), "CLIPBOARD", False);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      Child::Serve();
      ::Window w = XGetSelectionOwner(Ours(), clipboard);
      // No owner at all, or our own hidden window, does not count, so the wait cannot end on the
      // state left by an earlier copy of ours.
      if (w != None && w != platform::x11::SelectionWindow()) return true;
      usleep(5000);
    }
    return false;
  }
  // What our clipboard reads as CF_TEXT, the clipboard opened for it.
  std::string pasted() {
    // EXPECT is used because ASSERT needs a function returning void. The bytes are copied out
    // before the clipboard is closed, which may free the block.
    EXPECT_TRUE(OpenClipboard(owner));
    std::string got = bytesOf(GetClipboardData(CF_TEXT));
    CloseClipboard();
    return got;
  }
  HWND owner = 0;
};

TEST_F(X11Clipboard, TextCopiedIsOfferedUnderItsTargetsAndReadByteForByte) {
  const std::string cells = "B\tC\r\n2.500000\t*\r\n";
  copy({{CF_TEXT, block(cells)}});
  int status = -1;
  // The block holds 18 bytes with its NUL; the text targets carry the 17 before it.
  EXPECT_EQ(out("UTF8_STRING", &status), cells);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out("text/plain;charset=utf-8"), cells);
  EXPECT_EQ(out("STRING"), cells);
  EXPECT_EQ(out("TEXT"), cells);
  std::vector<std::string> text{"TARGETS", "TIMESTAMP", "UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT"};
  EXPECT_EQ(lines(out("TARGETS")), text);

  copy({{CF_TEXT, block(cells)}, {CF_DSPTEXT, block("shown")}});
  // CF_DSPTEXT is format 129 and has no target of its own, so it is listed under the private
  // prefix, after the text targets.
  text.push_back("application/x-solvarine-cf-129");
  EXPECT_EQ(lines(out("TARGETS")), text);
  EXPECT_EQ(out("application/x-solvarine-cf-129"), std::string("shown\0", 6)) << "held bytes travel whole";
}

TEST_F(X11Clipboard, TargetsNotHeldAndMultipleAreRefused) {
  // The last two bytes are one UTF-8 character outside ASCII, which decides the targets expected
  // below.
  copy({{CF_TEXT, block("Fe\xc2\xb2")}});
  EXPECT_EQ(out("UTF8_STRING"), "Fe\xc2\xb2");
  EXPECT_EQ(lines(out("TARGETS")), (std::vector<std::string>{"TARGETS", "TIMESTAMP", "UTF8_STRING",
                                                                 "text/plain;charset=utf-8"}))
      << "STRING and TEXT only for pure ASCII";
  for (const char* refused : {"STRING", "image/png", "MULTIPLE", "application/x-solvarine-cf-129"}) {
    int status = 0;
    EXPECT_EQ(out(refused, &status), "") << refused;
    // An empty output alone could also be an empty answer; the exit status shows that xclip was
    // refused.
    EXPECT_NE(status, 0) << refused;
  }
}

TEST_F(X11Clipboard, TextFromAnotherClientArrivesByteForByteWithItsNul) {
  for (std::string text : {std::string("1\t2\n3\t4\n"), std::string("Fe\xc2\xb2")}) {
    // With -quiet xclip stays in the foreground, so the process that Child started is the one
    // holding the selection, and ending it gives the selection up.
    Child c(xclip({"-i", "-quiet"}));
    c.Feed(text);
    ASSERT_TRUE(othersOwn());
    ASSERT_TRUE(OpenClipboard(owner));
    // Another client has no window handle here, so the owner reads as 0 although data is
    // available.
    EXPECT_EQ(GetClipboardOwner(), HWND(0));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(EnumClipboardFormats(0), CF_TEXT);
    HANDLE got = GetClipboardData(CF_TEXT);
    EXPECT_EQ(bytesOf(got), text + '\0');
    EXPECT_EQ(GetClipboardData(CF_TEXT), got) << "kept until closed";
    CloseClipboard();
    EXPECT_EQ(GlobalSize(got), 0u) << "freed on close";
  }
}

TEST_F(X11Clipboard, FiveMegabytesTravelWholeBothWays) {
  const std::string text = bigText(5 << 20);
  copy({{CF_TEXT, block(text)}});
  std::string read = out("UTF8_STRING");
  EXPECT_EQ(read.size(), text.size());
  // Compared as a bool so that a failure does not print five megabytes; the size check before it
  // gives a readable hint.
  EXPECT_TRUE(read == text);

  Child c(xclip({"-i", "-quiet"}));
  c.Feed(text);
  ASSERT_TRUE(othersOwn());
  std::string got = pasted();
  EXPECT_EQ(got.size(), text.size() + 1);
  EXPECT_TRUE(got == text + '\0');
}

TEST_F(X11Clipboard, BitmapsTravelAsPngWithTheirPixels) {
  HBITMAP b = picture(20, 10);
  int w, h;
  const uint32_t* p = BitmapPixels(b, &w, &h);
  // The 20 * 10 pixels are copied first, because the bitmap is then handed to the clipboard.
  std::vector<uint32_t> want(p, p + 200);
  copy({{CF_BITMAP, b}});
  int width, height;
  EXPECT_EQ(pngPixels(out("image/png"), &width, &height), want);
  EXPECT_EQ(width, 20);
  EXPECT_EQ(height, 10);

  // A PNG Cairo wrote from the same pixels comes in as a bitmap.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 20, 10);
  // One row is 20 pixels of 4 bytes, 80 in all; the surface's stride sets where the next row
  // starts.
  for (int y = 0; y < 10; ++y)
    std::memcpy(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s), &want[y * 20], 80);
  cairo_surface_mark_dirty(s);
  std::string png;
  cairo_surface_write_to_png_stream(s, appendPng, &png);
  cairo_surface_destroy(s);
  Child c(xclip({"-i", "-quiet", "-t", "image/png"}));
  c.Feed(png);
  ASSERT_TRUE(othersOwn());
  ASSERT_TRUE(OpenClipboard(owner));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  HBITMAP got = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  const uint32_t* q = BitmapPixels(got, &w, &h);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 10);
  // q points into the bitmap kept by the clipboard, so the comparison comes before CloseClipboard,
  // which deletes it.
  EXPECT_EQ(std::vector<uint32_t>(q, q + 200), want);
  CloseClipboard();
}

TEST_F(X11Clipboard, LosingTheSelectionTellsTheOwnerOnceAndFreesOurBlocks) {
  HGLOBAL text = block("ours");
  copy({{CF_TEXT, text}});
  EXPECT_EQ(GetClipboardOwner(), owner);
  Child c(xclip({"-i", "-quiet"}));
  c.Feed("theirs");
  ASSERT_TRUE(othersOwn());
  // The server can name the new owner before our connection has read the news of the loss, so this
  // waits up to 20 rounds of 5 ms for the message.
  for (int i = 0; i < 20 && destroyClipboardSeen == 0; ++i) {
    Child::Serve();
    usleep(5000);
  }
  // One more round gives a second, unwanted message the chance to show up in the count.
  Child::Serve();
  EXPECT_EQ(destroyClipboardSeen, 1);
  EXPECT_EQ(GetClipboardOwner(), HWND(0));
  EXPECT_EQ(GlobalSize(text), 0u);
  // Six letters and the NUL added to incoming text make 7.
  EXPECT_EQ(pasted(), std::string("theirs", 7));
}

TEST_F(X11Clipboard, AMalformedAnswerReadsAsNoData) {
  const struct {
    Fault fault;
    const char* name;
    bool listed;  // CF_TEXT among the formats
  } cases[] = {{Fault::WrongType, "wrong type", true},
               {Fault::TargetsInBytes, "targets in 8-bit items", false},
               {Fault::IncrThatStops, "INCR that stops", true}};
  // With TARGETS in 8-bit items the peer lists no formats at all. The other two list CF_TEXT and
  // fail only when the data is fetched: one answers in 32-bit items where 8 are needed, the other
  // never delivers.
  for (const auto& c : cases) {
    pid_t pid = faultyOwner(c.fault);
    ASSERT_GT(pid, 0) << c.name;
    ASSERT_TRUE(OpenClipboard(owner));
    EXPECT_EQ(IsClipboardFormatAvailable(CF_TEXT), c.listed ? TRUE : FALSE) << c.name;
    EXPECT_EQ(GetClipboardData(CF_TEXT), HANDLE(0)) << c.name;
    CloseClipboard();
    // The faulty owner loops forever, so it is ended and reaped here before the next case takes
    // the selection.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}

TEST_F(X11Clipboard, AnOwnerThatNeverAnswersReadsAsNothingAfterTwoSecondsWhileOurEventsAreServed) {
  ::Display* silent = XOpenDisplay(x11test::Server().Name().c_str());
  ASSERT_NE(silent, nullptr);
  ::Window w = XCreateSimpleWindow(silent, DefaultRootWindow(silent), 0, 0, 1, 1, 0, 0, 0);
  // Nothing reads events on this connection, so requests sent to its window stay unanswered.
  XSetSelectionOwner(silent, XInternAtom(silent, "CLIPBOARD", False), w, CurrentTime);
  // A close request for our window from the server, to be read during the wait.
  HWND top = CreateWindowEx(0, "X11ClipboardWatcher", "top", WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
  x11test::Settle();
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = platform::x11::XWindowOf(top);
  close.xclient.message_type = XInternAtom(silent, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(silent, "WM_DELETE_WINDOW", False));
  XSendEvent(silent, close.xclient.window, False, NoEventMask, &close);
  // The ownership and the close request have both reached the server before the clock starts.
  XSync(silent, False);

  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(OpenClipboard(owner));
  EXPECT_EQ(GetClipboardData(CF_TEXT), HANDLE(0));
  CloseClipboard();
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Only the TARGETS request should wait. With no targets listed, convert asks for nothing more,
  // so the total stays near two seconds; a wait for each of the four text targets as well would
  // take about ten and break the upper bound.
  EXPECT_GE(took, 1.9);
  EXPECT_LT(took, 5.0);
  MSG m;
  // The close request arrives as WM_SYSCOMMAND, and the filter looks for that message of this
  // window alone.
  EXPECT_TRUE(PeekMessage(&m, top, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE)) << "read while waiting";
  DestroyWindow(top);
  XCloseDisplay(silent);
}

}  // namespace
