/*
 * Ties each owned handle to its object through one process-wide map, guarded by a mutex. Attach
 * enters the pair, Detach removes it, and deletion goes through Detach, so the map and m_hObject
 * change together.
 */
#include "platform/mfc/gdi_object.h"

#include <mutex>
#include <unordered_map>

#include "platform/mfc/gdi_temp.h"

namespace {

std::mutex& holdersLock() {
  // Never freed, like the map below, so static objects destroyed at exit can still detach.
  static auto* m = new std::mutex;
  return *m;
}

// The objects that hold each handle, so a selection answers the object itself.
std::unordered_map<HGDIOBJ, CGdiObject*>& holders() {
  static auto* m = new std::unordered_map<HGDIOBJ, CGdiObject*>;
  return *m;
}

}  // namespace

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::Attach(HGDIOBJ handle) {
  if (!handle || m_hObject) return FALSE;
  m_hObject = handle;
  std::lock_guard<std::mutex> lock(holdersLock());
  holders()[handle] = this;
  return TRUE;
}

BOOL CGdiObject::Adopt(HGDIOBJ handle) {
  if (Attach(handle)) return TRUE;
  // Holding 5 and offered 7, Attach refuses, 7 is deleted and 5 stays.
  if (handle) ::DeleteObject(handle);
  return FALSE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = 0;
  if (h) {
    std::lock_guard<std::mutex> lock(holdersLock());
    auto it = holders().find(h);
    // A later Attach of the same handle may have replaced this entry, which then belongs to the
    // other object.
    if (it != holders().end() && it->second == this) holders().erase(it);
  }
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach runs first, so the map has dropped the handle before the system can reuse its value.
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int size, void* buffer) const { return m_hObject ? GetObjectA(m_hObject, size, buffer) : 0; }

UINT CGdiObject::GetObjectType() const { return m_hObject ? ::GetObjectType(m_hObject) : 0; }

CGdiObject* CGdiObject::FromHandlePermanent(HGDIOBJ handle) {
  std::lock_guard<std::mutex> lock(holdersLock());
  auto it = holders().find(handle);
  return it == holders().end() ? nullptr : it->second;
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ handle) { return mfc::GdiFromHandle<CGdiObject, mfc::TempKind::Gdi>(handle); }
