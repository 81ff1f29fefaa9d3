#pragma once
// A tool-bar button: a glyph from a module bitmap, the command id it sends, its kind and state.
#include <memory>
#include <string>

#include "platform/owl/dib.h"
#include "platform/owl/gadget.h"

#pragma GCC visibility push(default)

class TButtonGadget : public TGadget {
 public:
  enum TType { Command, Exclusive, NonExclusive, SemiExclusive, RepeatCmd };
  enum TState { Up, Down, Indeterminate };

  TButtonGadget(const char* glyphResId, int id, TType type = Command, bool enabled = false, TState state = Up,
                bool repeat = false);
  ~TButtonGadget() override;

  const char* GetResId() const { return resId_.c_str(); }
  TType GetButtonType() const { return type_; }
  TState GetButtonState() const { return state_; }
  void SetButtonState(TState state) { state_ = state; }
  bool IsRepeat() const { return repeat_; }

  // The glyph, made by GetGlyphDib on first use; null when that gives none.
  const TDib* GetGlyph();
  // The glyph is a cell of this size plus the button's border and bevel.
  void GetDesiredSize(SIZE& size) override;

  static constexpr int kDefaultGlyphWidth = 16, kDefaultGlyphHeight = 15, kBorder = 7;

 protected:
  // The glyph hook: by default the bitmap of the resource name from the gadget window's module,
  // its button colours mapped to the system's. The caller owns the result.
  virtual TDib* GetGlyphDib();

 private:
  std::string resId_;
  TType type_;
  TState state_;
  bool repeat_;
  std::unique_ptr<TDib> glyph_;
  bool glyphTried_ = false;
};

#pragma GCC visibility pop
