/*
 * Carries the assumed number of sources of an MCR run, two until set otherwise, and copies it or
 * renders it as text on request.
 */
#include "qem/drivers/mcr/cres_options.h"

#include <cstdio>

#include "velmar/memory/heap_manager.h"

namespace {

constexpr ULONG kLogTextBytes = 80;

}  // namespace

CRESOptions::CRESOptions() : Options(DT_AlgOpts), sources_(0) { Init(); }

CRESOptions::~CRESOptions() = default;

void CRESOptions::Init() { SetComponents(2); }

void CRESOptions::Copy(const CRESOptions* other) {
  // A null or self copy changes nothing.
  if (!other || other == this) return;
  sources_ = other->sources_;
}

char* CRESOptions::GetLogText() {
  auto* text = static_cast<char*>(i_malloc(kLogTextBytes, 0));
  if (!text) return nullptr;
  std::snprintf(text, kLogTextBytes, "%i sources", int(sources_));
  return text;
}
