#pragma once
// Font objects that own their GDI font, and the small font gadget windows draw their text in.
#include "platform/gdi/gdi.h"

#pragma GCC visibility push(default)

class TFont {
 public:
  explicit TFont(const LOGFONTA& font);
  virtual ~TFont();
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  HFONT GetHandle() const { return handle_; }
  bool GetObject(LOGFONTA& font) const;

 private:
  HFONT handle_;
};

// Point sizes are taken at the screen's 96 pixels per inch.
class TGadgetWindowFont : public TFont {
 public:
  explicit TGadgetWindowFont(int pointSize = 10, bool bold = false, bool italic = false);
};

#pragma GCC visibility pop
