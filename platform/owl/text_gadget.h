#pragma once
// A gadget that shows one line of text, sized for a number of average characters of its window's
// font.
#include <string>

#include "platform/owl/gadget.h"

#pragma GCC visibility push(default)

class TTextGadget : public TGadget {
 public:
  enum TBorderStyle { None, Plain, Raised, Recessed, Embossed };
  enum TAlign { Left, Center, Right };

  TTextGadget(int id = 0, TBorderStyle border = Recessed, TAlign align = Left, unsigned numChars = 10,
              const char* text = nullptr);

  const char* GetText() const { return text_.c_str(); }
  // Null empties the gadget.
  void SetText(const char* text) { text_ = text ? text : ""; }
  TBorderStyle GetBorderStyle() const { return border_; }
  TAlign GetAlign() const { return align_; }
  unsigned GetNumChars() const { return numChars_; }
  void GetDesiredSize(SIZE& size) override;

  static constexpr int kBorder = 2;

 private:
  std::string text_;
  TBorderStyle border_;
  TAlign align_;
  unsigned numChars_;
};

#pragma GCC visibility pop
