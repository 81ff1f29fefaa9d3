#pragma once
// Ribbon descriptions as data: the buttons and separators a view supplies, each with the
// precedence that places it among the others.
#include "platform/kernel/types.h"
#include "velmar/containers/buffer.h"
#include "velmar/data/ref_class.h"
#include "qem/qem_api.h"

class TGadget;

enum RibbonGadgetKind : int { RGK_None = 0, RGK_Button = 1, RGK_Separator = 2 };

constexpr ULONG kRibbonDefaultDropClass = 100;

class QEM_API RibbonGadgetInfo : public RefClass {
 public:
  RibbonGadgetInfo(HINSTANCE module, const char* bitmapName, const char* verb, int enabled, int repeat,
                   unsigned dropClass);
  explicit RibbonGadgetInfo(int width);  // a separator
  ~RibbonGadgetInfo() override;
  RibbonGadgetInfo(const RibbonGadgetInfo&) = delete;
  RibbonGadgetInfo& operator=(const RibbonGadgetInfo&) = delete;

  void SetHintText(const char* text);

  int GetKind() const { return kind_; }
  bool isButton() const { return kind_ == RGK_Button; }
  HINSTANCE GetInstance() const { return module_; }
  const char* GetBitmapName() const { return bitmapName_; }
  const char* GetVerb() const { return verb_; }
  const char* GetCmdID() const { return verb_; }  // the command is named by its verb
  const char* GetHintText() const { return hintText_; }
  int GetEnabled() const { return enabled_; }
  void SetEnabled(int enabled) { enabled_ = enabled; }
  int GetRepeat() const { return repeat_; }
  ULONG GetDropClass() const { return dropClass_; }
  int GetSeparatorWidth() const { return width_; }
  TGadget* GetGadget() const { return gadget_; }
  void SetGadget(TGadget* gadget) { gadget_ = gadget; }

 private:
  int kind_ = RGK_None;
  HINSTANCE module_ = 0;
  char* bitmapName_ = nullptr;
  char* verb_ = nullptr;
  int enabled_ = 1;
  int repeat_ = 0;
  ULONG dropClass_ = kRibbonDefaultDropClass;
  char* hintText_ = nullptr;
  int width_ = 0;
  TGadget* gadget_ = nullptr;
};

// One entry of a ribbon buffer, owned by it.
struct QEM_API _RGP {
  RibbonGadgetInfo* info;  // one reference held
  ULONG precedence;
};

class QEM_API RibbonGadgetInfoBuf : public Buffer<_RGP*> {
 public:
  RibbonGadgetInfoBuf() : Buffer<_RGP*>(0, 0, 1) {}
  ~RibbonGadgetInfoBuf() override;
  RibbonGadgetInfoBuf(const RibbonGadgetInfoBuf&) = delete;
  RibbonGadgetInfoBuf& operator=(const RibbonGadgetInfoBuf&) = delete;

  void Add(RibbonGadgetInfo* info, unsigned precedence);
  // The last entry takes the removed one's place.
  void Remove(unsigned index);
  RibbonGadgetInfo* Get(unsigned index);  // null outside the buffer
  ULONG GetPrecedence(unsigned index);
  // Ascending precedence; equal precedences keep their order.
  void Sort();
};
