/*
 * Carries the clipboard between this process and other X clients through the CLIPBOARD selection,
 * using one invisible window. Outgoing, TakeSelection claims the selection, OnSelectionRequest
 * answers from the formats held, and data too large for one request goes in chunks driven by
 * OnPropertyNotify. Incoming, ReadSelection asks the owner and waits, while the event handlers
 * queue the replies in the shared Selection for waitArrived to find. StartSelection must come
 * first, as it makes the window and atoms the others use.
 */
#include "platform/user/x11/selection.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <list>

#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/x11/connection.h"
#include "platform/user/x11/drops.h"
#include "platform/user/x11/events.h"

namespace platform::x11 {
namespace {

using Clock = std::chrono::steady_clock;
// The longest silence accepted from an owner we read from. An outgoing transfer idle for five
// times this, 10 seconds, is dropped when the next large answer begins.
constexpr auto kLimit = std::chrono::seconds(2);
constexpr UINT kEnhMetafile = 14;  // CF_ENHMETAFILE, held as a handle of its own
constexpr UINT kMetafilePict = 3;  // CF_METAFILEPICT names a handle of this process: never offered

struct Selection {
  ::Window window = 0;
  Atom clipboard = 0, property = 0;
  // Set only when the server confirms the claim, and cleared when another client takes over.
  bool owning = false;
  // The server time of our last claim; requests dated before it are refused.
  Time since = 0;
  std::deque<XEvent> arrived;  // replies to our requests, taken by the waits
};

Selection& sel() {
  static auto* s = new Selection;
  return *s;
}

// An INCR reply in flight: each deletion of the property by the requestor brings the next chunk.
struct Transfer {
  ::Window requestor;
  Atom property, type;
  // A copy of its own, so the clipboard may change while chunks are still going out.
  std::string bytes;
  size_t sent = 0;
  bool finished = false;  // the closing empty chunk is written
  Clock::time_point touched = Clock::now();
};

std::list<Transfer>& transfers() {
  static auto* t = new std::list<Transfer>;
  return *t;
}

// The server counts requests in units of 4 bytes, and 256 bytes are left for the header: 65535
// units give 262140 - 256 = 261884 bytes.
size_t requestLimit() { return static_cast<size_t>(XMaxRequestSize(Conn().display)) * 4 - 256; }

// The server's time now, from our own zero-length change of a property.
Time serverTime() {
  ::Display* d = Conn().display;
  Atom stamp = AtomOf("SOLVARINE_TIME");
  // Appending nothing leaves the property as it is but still raises a PropertyNotify, which
  // carries the server's time.
  XChangeProperty(d, sel().window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent e;
  // Blocks until the notice arrives, so the window must already select PropertyChangeMask, as
  // StartSelection arranges.
  XWindowEvent(d, sel().window, PropertyChangeMask, &e);
  while (e.xproperty.atom != stamp) XWindowEvent(d, sel().window, PropertyChangeMask, &e);
  return e.xproperty.time;
}

bool isAscii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A block's bytes; a text ends at its NUL.
std::string blockBytes(UINT format, HANDLE h) {
  SIZE_T size = GlobalSize(h);
  const char* p = static_cast<const char*>(GlobalLock(h));
  if (!p) return {};
  std::string out(p, size);
  GlobalUnlock(h);
  // The block may be larger than its text. c_str() ends in a NUL of its own, so a block without
  // one keeps its full length.
  if (format == CF_TEXT) out.resize(std::strlen(out.c_str()));
  return out;
}

std::string privateTarget(UINT format) { return "application/x-solvarine-cf-" + std::to_string(format); }

// The targets a format travels as, in the order offered.
std::vector<Atom> targetsOf(UINT format) {
  if (format == CF_TEXT) {
    std::vector<Atom> out{AtomOf("UTF8_STRING"), AtomOf("text/plain;charset=utf-8")};
    // STRING means Latin-1 while the bytes are sent as they are; only for ASCII are the two the
    // same, so other text is offered as UTF-8 alone.
    if (isAscii(blockBytes(CF_TEXT, GetClipboardData(CF_TEXT)))) {
      out.push_back(XA_STRING);
      out.push_back(AtomOf("TEXT"));
    }
    return out;
  }
  if (format == CF_BITMAP) return {AtomOf("image/png")};
  if (format == kEnhMetafile || format == kMetafilePict) return {};
  // Other formats travel as raw bytes under a name built from their number, which the reader has
  // to build in the same way.
  return {AtomOf(privateTarget(format).c_str())};
}

std::vector<Atom> offered() {
  std::vector<Atom> out{AtomOf("TARGETS"), AtomOf("TIMESTAMP")};
  for (UINT f : ClipboardFormatsHeld())
    for (Atom a : targetsOf(f)) out.push_back(a);
  return out;
}

// The bytes and type of a data target we offer; false for one we do not.
bool answerFor(Atom target, std::string* bytes, Atom* type) {
  // The first held format that offers the target answers it. The targets are worked out anew each
  // time, so they match the present contents.
  for (UINT f : ClipboardFormatsHeld()) {
    auto targets = targetsOf(f);
    if (std::find(targets.begin(), targets.end(), target) == targets.end()) continue;
    HANDLE h = GetClipboardData(f);
    *bytes = f == CF_BITMAP ? EncodePng(static_cast<HBITMAP>(h)) : blockBytes(f, h);
    *type = target == AtomOf("TEXT") ? XA_STRING : target;
    // An empty PNG means there is no picture to give and refuses the target, whereas an empty
    // block of another format is a valid answer.
    return f != CF_BITMAP || !bytes->empty();
  }
  return false;
}

// count is in items, not bytes. For format 32 Xlib expects an array of long, even where long has
// 64 bits, so callers pass longs.
void put(::Window w, Atom property, Atom type, int format, const void* data, size_t count) {
  XChangeProperty(Conn().display, w, property, type, format, PropModeReplace, static_cast<const unsigned char*>(data),
                  static_cast<int>(count));
}

// Writes the answer, by INCR when it is over the limit; false when the target is refused.
bool answer(const XSelectionRequestEvent& e, Atom property) {
  if (e.target == AtomOf("TARGETS")) {
    auto atoms = offered();
    std::vector<long> words(atoms.begin(), atoms.end());
    put(e.requestor, property, XA_ATOM, 32, words.data(), words.size());
    return true;
  }
  if (e.target == AtomOf("TIMESTAMP")) {
    long stamp = static_cast<long>(sel().since);
    put(e.requestor, property, XA_INTEGER, 32, &stamp, 1);
    return true;
  }
  std::string bytes;
  Atom type = 0;
  if (!answerFor(e.target, &bytes, &type)) return false;
  if (bytes.size() <= requestLimit()) {
    put(e.requestor, property, type, 8, bytes.data(), bytes.size());
    return true;
  }
  // A requestor that went away, or asks again on the same property, leaves its transfer behind.
  auto& all = transfers();
  all.remove_if([&e, property](const Transfer& t) {
    return (t.requestor == e.requestor && t.property == property) || Clock::now() - t.touched > 5 * kLimit;
  });
  // Selected before INCR is written; otherwise the requestor could delete the property before we
  // listen, and the first chunk would never be sent.
  XSelectInput(Conn().display, e.requestor, PropertyChangeMask);
  // The INCR property holds the size of the data to come, not the data itself.
  long size = static_cast<long>(bytes.size());
  put(e.requestor, property, AtomOf("INCR"), 32, &size, 1);
  transfers().push_back(Transfer{e.requestor, property, type, std::move(bytes)});
  return true;
}

void nextChunk(Transfer& t) {
  // A quarter of the limit at a time: with a limit of 261884 a chunk is 65471 bytes, so 600000
  // bytes go as nine full chunks, one of 10761 and the empty one.
  size_t chunk = std::min(requestLimit() / 4, t.bytes.size() - t.sent);
  put(t.requestor, t.property, t.type, 8, t.bytes.data() + t.sent, chunk);
  t.sent += chunk;
  // Nothing left to send makes this chunk empty, which tells the requestor that the data is
  // complete.
  t.finished = chunk == 0;
  t.touched = Clock::now();
}

// Picks only selection and property events from the queue, so a wait does not run input or window
// handlers from here.
int ours(::Display*, XEvent* e, XPointer) {
  return e->type == SelectionNotify || e->type == SelectionRequest || e->type == SelectionClear ||
         e->type == PropertyNotify;
}

// Our own events are served while we wait: those of the selection even inside a handler.
bool waitArrived(Clock::time_point until, const std::function<bool(const XEvent&)>& wanted, XEvent* got) {
  ::Display* d = Conn().display;
  for (;;) {
    XFlush(d);
    XEvent e;
    while (XCheckIfEvent(d, &e, ours, nullptr)) HandleEvent(e);
    ReadEvents();
    auto& q = sel().arrived;
    auto it = std::find_if(q.begin(), q.end(), wanted);
    if (it != q.end()) {
      *got = *it;
      q.erase(it);
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    // Events Xlib has already read no longer show on the socket, so polling with some pending
    // could sleep past them. The sleep is at most 50 ms, after which the queue is looked at again.
    if (!XPending(d)) poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
  }
}

// The whole of the property, deleted as it is read; false when it is not there.
bool takeProperty(SelectionReply* reply) {
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is in 4-byte units, about 2 GB, so one call takes it all. The server deletes the
  // property only when nothing remains after the read.
  if (XGetWindowProperty(Conn().display, sel().window, sel().property, 0, 0x1FFFFFFF, True, AnyPropertyType,
                         &reply->type, &reply->format, &items, &after, &data) != Success)
    return false;
  // Xlib hands back format 32 items as longs, so they take sizeof(long) bytes each, not 4.
  size_t unit = reply->format == 32 ? sizeof(long) : static_cast<size_t>(reply->format / 8);
  if (data) reply->bytes.assign(reinterpret_cast<char*>(data), items * unit);
  else reply->bytes.clear();
  if (data) XFree(data);
  return reply->type != None && after == 0;
}

// Chunks of one type until the empty one; a pause over the limit leaves nothing read.
bool readIncr(SelectionReply* reply) {
  SelectionReply whole;
  for (bool first = true;; first = false) {
    XEvent e;
    // Each chunk gets a fresh time limit, so a long transfer may go on as long as it keeps moving.
    // Our own deletions also raise PropertyNotify, hence the test for a new value.
    bool came = waitArrived(Clock::now() + kLimit, [](const XEvent& x) {
      return x.type == PropertyNotify && x.xproperty.state == PropertyNewValue;
    }, &e);
    SelectionReply chunk;
    // Reading a chunk deletes it, which asks the owner for the next one.
    if (!came || !takeProperty(&chunk) || chunk.type == AtomOf("INCR")) return false;
    // The first chunk sets the type and format; later ones, the empty one included, must match.
    if (!first && (chunk.type != whole.type || chunk.format != whole.format)) return false;
    if (chunk.bytes.empty()) break;
    whole.type = chunk.type;
    whole.format = chunk.format;
    whole.bytes += chunk.bytes;
  }
  *reply = std::move(whole);
  return true;
}

}  // namespace

Atom AtomOf(const char* name) { return XInternAtom(Conn().display, name, False); }

// Unpacks a format 32 reply, such as TARGETS, in which each atom fills one long. Bytes short of a
// whole long at the end are ignored.
std::vector<Atom> AtomList(const std::string& bytes) {
  std::vector<Atom> out(bytes.size() / sizeof(long));
  for (size_t i = 0; i < out.size(); ++i) {
    long word;
    std::memcpy(&word, bytes.data() + i * sizeof(long), sizeof word);
    out[i] = static_cast<Atom>(word);
  }
  return out;
}

void StartSelection() {
  Connection& c = Conn();
  XSetWindowAttributes a{};
  // Both serverTime and the chunked reads depend on property notices for this window.
  a.event_mask = PropertyChangeMask;
  sel().window = XCreateWindow(c.display, c.root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                               CWEventMask, &a);
  sel().clipboard = AtomOf("CLIPBOARD");
  sel().property = AtomOf("SOLVARINE_SELECTION");
  // Registered last, when the window and atoms are ready for use.
  SetClipboardPeer(&SelectionPeer());
}

::Window SelectionWindow() { return sel().window; }

void TakeSelection() {
  // A real time stamp rather than CurrentTime, so that OnSelectionRequest can compare requests
  // with it.
  Time now = serverTime();
  XSetSelectionOwner(Conn().display, sel().clipboard, sel().window, now);
  // The server ignores an outdated claim without an error, so the owner is asked for to learn
  // whether it succeeded.
  sel().owning = XGetSelectionOwner(Conn().display, sel().clipboard) == sel().window;
  sel().since = now;
}

bool OtherOwnsSelection() {
  ::Window owner = XGetSelectionOwner(Conn().display, sel().clipboard);
  return owner != None && owner != sel().window;
}

void OnSelectionRequest(const XSelectionRequestEvent& e) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = e.display;
  reply.requestor = e.requestor;
  reply.selection = e.selection;
  reply.target = e.target;
  reply.time = e.time;
  // An obsolete requestor names no property: the target is its name.
  Atom property = e.property != None ? e.property : e.target;
  // With since at 5000, a request dated 4900 was meant for the previous owner and is refused;
  // CurrentTime always passes.
  bool current = e.time == CurrentTime || e.time >= sel().since;
  bool fit = sel().owning && e.selection == sel().clipboard && current && e.target != AtomOf("MULTIPLE");
  // The data must be in the property before the notice goes out. None tells the requestor it was
  // refused; a reply is sent either way, so it need not wait for a timeout.
  reply.property = fit && answer(e, property) ? property : None;
  XSendEvent(Conn().display, e.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(Conn().display);
}

void OnSelectionClear(const XSelectionClearEvent& e) {
  if (e.window != sel().window || e.selection != sel().clipboard || !sel().owning) return;
  // Cleared before the clipboard is told, so that we already count as not owning while it reacts.
  sel().owning = false;
  ClipboardTaken();
}

void OnSelectionNotify(const XSelectionEvent& e) {
  if (e.requestor != sel().window) return;
  // Drops are delivered to the same window, and must not end a clipboard wait.
  if (e.selection == AtomOf("XdndSelection")) {
    OnDropData(e);
    return;
  }
  XEvent copy;
  copy.xselection = e;
  sel().arrived.push_back(copy);
}

void OnPropertyNotify(const XPropertyEvent& e) {
  // On our own window a change belongs to a read in progress; on another client's it may be the
  // deletion that asks for our next chunk.
  if (e.window == sel().window) {
    if (e.atom != sel().property) return;
    XEvent copy;
    copy.xproperty = e;
    sel().arrived.push_back(copy);
    return;
  }
  if (e.state != PropertyDelete) return;
  auto& all = transfers();
  auto t = std::find_if(all.begin(), all.end(),
                        [&e](const Transfer& x) { return x.requestor == e.window && x.property == e.atom; });
  if (t == all.end()) return;
  // The requestor has removed the empty chunk, so it has seen the end and the transfer can go.
  if (t->finished) {
    XSelectInput(Conn().display, t->requestor, NoEventMask);
    all.erase(t);
    return;
  }
  nextChunk(*t);
  XFlush(Conn().display);
}

bool ReadSelection(Atom target, SelectionReply* reply) {
  ::Display* d = Conn().display;
  // Replies left over from an earlier read that gave up must not be taken for answers to this one.
  sel().arrived.clear();
  XDeleteProperty(d, sel().window, sel().property);
  XConvertSelection(d, sel().clipboard, target, sel().property, sel().window, CurrentTime);
  XEvent e;
  bool came = waitArrived(Clock::now() + kLimit, [target](const XEvent& x) {
    return x.type == SelectionNotify && x.xselection.target == target;
  }, &e);
  // A property of None is the owner's refusal of this target.
  if (!came || e.xselection.property == None) return false;
  // The deletion of the INCR property asks the owner for the first chunk.
  auto& q = sel().arrived;
  // The notice of the INCR property itself is already queued and would pass for the first chunk.
  // It has to go before takeProperty, whose deletion starts the real ones.
  q.erase(std::remove_if(q.begin(), q.end(), [](const XEvent& x) { return x.type == PropertyNotify; }), q.end());
  if (!takeProperty(reply)) return false;
  if (reply->type == AtomOf("INCR")) return readIncr(reply);
  return true;
}

}  // namespace platform::x11
