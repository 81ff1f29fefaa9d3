// Another client's selection seen as the process clipboard: its targets mapped back to formats on
// open, each format converted when asked and kept until the clipboard is closed.
#include <X11/Xatom.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/gdi/gdi.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/x11/connection.h"
#include "platform/user/x11/selection.h"

namespace platform::x11 {
namespace {

// Lets the process clipboard read a selection that another X client holds. Opening asks the owner
// for TARGETS and maps each atom to a format through formatOf; a later Fetch goes the other way,
// from format back to target, and turns the bytes into a memory block or a bitmap. Handles made on
// the way stay in fetched_ until Closed frees them.
constexpr char kPrivate[] = "application/x-solvarine-cf-";

// 0 for a target that is no format of ours.
UINT formatOf(Atom target) {
  for (const char* text : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT"})
    if (target == AtomOf(text)) return CF_TEXT;
  if (target == AtomOf("image/png")) return CF_BITMAP;
  char* name = XGetAtomName(Conn().display, target);
  if (!name) return 0;
  UINT format = 0;
  size_t n = std::strlen(kPrivate);
  // The first character after the prefix must be 1 to 9, because strtoul alone would also take a
  // sign, a space or a leading zero. A suffix of 129 gives format 129.
  if (std::strncmp(name, kPrivate, n) == 0 && name[n] >= '1' && name[n] <= '9') {
    unsigned long v = std::strtoul(name + n, nullptr, 10);
    // Text and bitmaps have targets of their own, so their numbers are refused here.
    if (v < 0x10000 && v != CF_TEXT && v != CF_BITMAP) format = static_cast<UINT>(v);
  }
  XFree(name);
  return format;
}

HGLOBAL blockOf(const std::string& bytes, bool text) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + (text ? 1 : 0));
  if (!h) return 0;
  auto* p = static_cast<char*>(GlobalLock(h));
  std::memcpy(p, bytes.data(), bytes.size());
  if (text) p[bytes.size()] = '\0';
  GlobalUnlock(h);
  return h;
}

// Bytes of a target, only as the type asked in 8-bit items.
bool readBytes(Atom target, std::string* bytes) {
  SelectionReply reply;
  if (!ReadSelection(target, &reply) || reply.format != 8) return false;
  // For TEXT the owner chooses the encoding, so an answer typed STRING fits it too; other targets
  // must come back under their own type.
  bool typeFits = reply.type == target || (target == AtomOf("TEXT") && reply.type == XA_STRING);
  if (!typeFits) return false;
  *bytes = std::move(reply.bytes);
  return true;
}

class Peer : public ClipboardPeer {
 public:
  void Emptied() override { TakeSelection(); }

  bool Opened() override {
    targets_.clear();
    formats_.clear();
    if (!OtherOwnsSelection()) return false;
    SelectionReply reply;
    if (ReadSelection(AtomOf("TARGETS"), &reply) && reply.format == 32 && reply.type == XA_ATOM)
      targets_ = AtomList(reply.bytes);
    // Several text targets map to CF_TEXT, which is listed once, at the place of the first. If
    // TARGETS could not be read the list stays empty, yet the result is still true.
    for (Atom t : targets_)
      if (UINT f = formatOf(t); f && std::find(formats_.begin(), formats_.end(), f) == formats_.end())
        formats_.push_back(f);
    return true;
  }

  std::vector<UINT> Formats() override { return formats_; }

  HANDLE Fetch(UINT format) override {
    auto kept = fetched_.find(format);
    if (kept != fetched_.end()) return kept->second;
    HANDLE h = convert(format);
    // A failed conversion is not kept, so the next request asks the owner again.
    if (h) fetched_[format] = h;
    return h;
  }

  void Closed() override {
    for (auto& [format, h] : fetched_) {
      // A bitmap is a GDI object, the rest are global blocks; handles given out by Fetch end here.
      if (format == CF_BITMAP) DeleteObject(h);
      else GlobalFree(h);
    }
    fetched_.clear();
    targets_.clear();
    formats_.clear();
  }

 private:
  bool offers(Atom target) const { return std::find(targets_.begin(), targets_.end(), target) != targets_.end(); }

  HANDLE convert(UINT format) {
    std::string bytes;
    if (format == CF_TEXT) {
      // Tried in order of preference, going on when a read fails. Text is cut at its first NUL,
      // then blockOf adds one.
      for (const char* name : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT"})
        if (offers(AtomOf(name)) && readBytes(AtomOf(name), &bytes))
          return blockOf(bytes.substr(0, std::strlen(bytes.c_str())), true);
      return 0;
    }
    if (format == CF_BITMAP) return offers(AtomOf("image/png")) && readBytes(AtomOf("image/png"), &bytes) ? DecodePng(bytes) : 0;
    Atom target = AtomOf((kPrivate + std::to_string(format)).c_str());
    return offers(target) && readBytes(target, &bytes) ? blockOf(bytes, false) : 0;
  }

  std::vector<Atom> targets_;
  std::vector<UINT> formats_;
  std::map<UINT, HANDLE> fetched_;
};

}  // namespace

ClipboardPeer& SelectionPeer() {
  static auto* p = new Peer;
  return *p;
}

}  // namespace platform::x11
