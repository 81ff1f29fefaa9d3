/*
 * Receives files dragged from other X clients by the XDND protocol and passes their paths to
 * DropFiles. OnDndMessage takes the client messages: an enter starts the one shared drag record,
 * each position updates its point and whether a window there accepts, and a drop asks the source
 * for the data. That data arrives later, as a selection event for OnDropData, so the record must
 * outlive the drop message. The source is then told the outcome and the record is cleared.
 */
#include "platform/user/x11/drops.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <sstream>

#include "platform/user/drop_files.h"
#include "platform/user/window.h"
#include "platform/user/x11/connection.h"
#include "platform/user/x11/selection.h"
#include "platform/user/x11/windows.h"

namespace platform::x11 {
namespace {

// Both the version announced in XdndAware and the highest one taken from a source.
constexpr long kVersion = 5;

// The drag now over one of our top levels.
struct Drag {
  ::Window source = 0, target = 0;
  bool uriList = false;  // the source offers text/uri-list
  bool accepted = false;
  POINT at{};
};

Drag& drag() {
  static auto* d = new Drag;
  return *d;
}

Atom atom(const char* name) { return AtomOf(name); }

// Slot 0 carries our own window, read from the drag record, so the record must still be filled
// when this runs.
void send(::Window to, const char* type, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = to;
  e.xclient.message_type = atom(type);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(drag().target);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(Conn().display, to, False, NoEventMask, &e);
  XFlush(Conn().display);
}

// The types past the three an XdndEnter carries are in the source's XdndTypeList.
bool offersUriList(const XClientMessageEvent& e) {
  Atom uri = atom("text/uri-list");
  // Bit 0 set means more than three types; otherwise slots 2 to 4 hold them all.
  if (!(e.data.l[1] & 1))
    return std::any_of(e.data.l + 2, e.data.l + 5, [uri](long t) { return static_cast<Atom>(t) == uri; });
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(Conn().display, static_cast<::Window>(e.data.l[0]), atom("XdndTypeList"), 0, 4096, False,
                         XA_ATOM, &type, &format, &items, &after, &data) == Success && data && format == 32) {
    // Xlib hands over format 32 items as an array of long, even where long has 64 bits.
    auto* list = reinterpret_cast<const long*>(data);
    found = std::any_of(list, list + items, [uri](long t) { return static_cast<Atom>(t) == uri; });
  }
  if (data) XFree(data);
  return found;
}

bool accepts(POINT screen) {
  // An accepting ancestor is enough; for a popup the walk goes on to its owner.
  for (HWND w = WindowFromPoint(screen); w; w = GetParent(w))
    if (static_cast<DWORD>(GetWindowLong(w, GWL_EXSTYLE)) & WS_EX_ACCEPTFILES) return true;
  return false;
}

void onEnter(const XClientMessageEvent& e) {
  drag() = Drag{};
  // The version sits in the top byte. A newer one leaves the record empty, so the later messages
  // of that drag are ignored.
  if ((e.data.l[1] >> 24) > kVersion) return;
  drag().source = static_cast<::Window>(e.data.l[0]);
  drag().target = e.window;
  drag().uriList = offersUriList(e);
}

void onPosition(const XClientMessageEvent& e) {
  // The second test matters once the record is cleared: a message naming window 0 would otherwise
  // match the empty source.
  if (static_cast<::Window>(e.data.l[0]) != drag().source || !drag().source) return;
  // Root coordinates come packed with x in the high half: 0x012C00C8 is x 300, y 200.
  drag().at = POINT{static_cast<LONG>((e.data.l[2] >> 16) & 0xFFFF), static_cast<LONG>(e.data.l[2] & 0xFFFF)};
  drag().accepted = drag().uriList && accepts(drag().at);
  // No rectangle: every move is told, as the window under the pointer changes with it.
  send(drag().source, "XdndStatus", drag().accepted ? 3 : 2, 0, 0,
       drag().accepted ? static_cast<long>(atom("XdndActionCopy")) : 0);
}

void finish(bool done) {
  // Sent before the record is cleared, as both the receiver and our own window are read from it.
  send(drag().source, "XdndFinished", done ? 1 : 0, done ? static_cast<long>(atom("XdndActionCopy")) : 0, 0, 0);
  drag() = Drag{};
}

void onDrop(const XClientMessageEvent& e) {
  if (static_cast<::Window>(e.data.l[0]) != drag().source || !drag().source) return;
  if (!drag().accepted) {
    finish(false);
    return;
  }
  // Only asks for the data, using the drop's own timestamp; the source's reply is a selection
  // event, so nothing is finished here.
  XConvertSelection(Conn().display, atom("XdndSelection"), atom("text/uri-list"), atom("SOLVARINE_DROP"),
                    SelectionWindow(), static_cast<Time>(e.data.l[2]));
  XFlush(Conn().display);
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An empty path for a bad escape or an escaped NUL.
std::string percentDecoded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // An escape cut short by the end of the string counts as bad: in "a%2" no second digit is
    // left. "%20" gives 2 * 16 + 0 = 32, a space.
    int hi = i + 2 < s.size() ? hex(s[i + 1]) : -1, lo = i + 2 < s.size() ? hex(s[i + 2]) : -1;
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return {};
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

}  // namespace

void MarkDropTarget(::Window xid) {
  // Kept in a long because Xlib reads format 32 property data as longs.
  long version = kVersion;
  XChangeProperty(Conn().display, xid, atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
}

bool OnDndMessage(const XClientMessageEvent& e) {
  if (e.format != 32) return false;
  Atom t = e.message_type;
  if (t == atom("XdndEnter")) onEnter(e);
  else if (t == atom("XdndPosition")) onPosition(e);
  else if (t == atom("XdndLeave")) drag() = Drag{};
  else if (t == atom("XdndDrop")) onDrop(e);
  else return false;
  // True even when the handler ignored a stale message; false is just for messages that are not
  // part of this protocol.
  return true;
}

void OnDropData(const XSelectionEvent& e) {
  // A reply that comes after the drag has left or been replaced by an unaccepted one is dropped
  // without an answer.
  if (!drag().source || !drag().accepted) return;
  std::string list;
  // When the source could not convert, the list stays empty and the drag still ends below with a
  // refusal, so the source is not left waiting.
  if (e.property != None) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(Conn().display, SelectionWindow(), e.property, 0, 0x1000000, True, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success && data && format == 8 &&
        type == atom("text/uri-list"))
      list.assign(reinterpret_cast<char*>(data), items);
    if (data) XFree(data);
  }
  auto names = FilePathsOfUriList(list);
  // Runs before finish, which clears the drop point and reports this result.
  bool dropped = !names.empty() && DropFiles(names, drag().at);
  finish(dropped);
}

std::vector<std::string> FilePathsOfUriList(const std::string& list) {
  std::vector<std::string> out;
  std::istringstream in(list);
  for (std::string line; std::getline(in, line);) {
    // Lines of a URI list end in CR LF and getline removes just the LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string rest;
    if (line.rfind("file://", 0) == 0) rest = line.substr(7);
    else continue;
    // file:///path or file://localhost/path; another host's file is not ours to open.
    size_t slash = rest.find('/');
    if (slash == std::string::npos) continue;
    std::string host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") continue;
    std::string path = percentDecoded(rest.substr(slash));
    // A path that failed to decode is skipped alone; the other lines still count.
    if (!path.empty()) out.push_back(path);
  }
  return out;
}

}  // namespace platform::x11
