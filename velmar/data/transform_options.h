#pragma once
// The workspace value that holds a transform settings record and gives the rest of the system
// its operations: method and choice names, log text, comparison, copy, the flat archive and the
// flat settings struct of the dialogs and scripts.
#include "shared/transform_options_tr.h"
#include "velmar/data/options.h"

class VELMAR_API TransformOptions : public Options {
 public:
  static constexpr ULONG kArchiveSize = 196;  // 188 bytes of fields, then 8 that carry nothing
  static constexpr ULONG kFieldBytes = 188;
  static constexpr ULONG kTextSize = 32;
  static constexpr ULONG kLogTextLimit = 76;

  TransformOptions();
  // Shares record (a new one when null); valid.
  explicit TransformOptions(TransformOptionsTR* record);
  ~TransformOptions() override;

  void Init();
  TransformOptionsTR* GetTransformOptionsTR() const { return record_; }
  void CopyTrnOpts(const TransformOptions& other);
  void ClearArray();
  bool CompareTransforms(const TransformOptions& other) const;

  char* GetLogText() override;  // from i_malloc; the caller frees it with i_free
  unsigned char* Archive(ULONG& size) override;  // from i_malloc, kArchiveSize bytes
  unsigned char* Archive() override;
  ULONG GetArchiveSize() override { return kArchiveSize; }
  // The flat form and its older forms, chosen by the first word; validates on success.
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;
  bool Validate() override;
  bool Invalidate() override;
  bool isValid() const override { return valid_; }

  ULONG GetUsedTotal() const { return record_->GetArrayIdx(); }
  ULONG GetUnusedTotal() const;
  bool isMethodUsed(ULONG method) const { return record_->IsMethodUsed(method); }

  // Texts are kTextSize bytes from i_malloc; the caller frees them with i_free.
  char* GetMethodText(ULONG method) const;
  ULONG GetMethodTextID(ULONG method) const { return TransformOptionsTR::MethodTextID(method); }
  char* GetUsedText(ULONG i) const { return GetMethodText(record_->GetArray(i)); }
  ULONG GetUsedTextID(ULONG i) const { return GetMethodTextID(record_->GetArray(i)); }
  // Of the n-th method number (from 1, increasing) that is not selected; none past the last.
  char* GetUnusedText(ULONG n) const { return GetMethodText(UnusedMethod(n)); }
  ULONG GetUnusedTextID(ULONG n) const { return GetMethodTextID(UnusedMethod(n)); }

  char* GetDivChoiceText(ULONG choice) const;
  ULONG GetDivChoiceTextID(ULONG choice) const { return TransformOptionsTR::DivChoiceTextID(choice); }
  ULONG GetDivChoiceTotal() const { return kDivChoiceCount; }
  char* GetBLChoiceText(ULONG choice) const;
  ULONG GetBLChoiceTextID(ULONG choice) const { return TransformOptionsTR::BLChoiceTextID(choice); }
  ULONG GetBLChoiceTotal() const { return kBLChoiceCount; }
  ULONG GetMultChoiceTextID(ULONG choice) const { return TransformOptionsTR::MultChoiceTextID(choice); }
  ULONG GetMultChoiceTotal() const { return kMultChoiceCount; }
  void SetBLChoice(ULONG choice) { record_->SetBLChoice(choice); }

  // The thin setters the script builder fills the record through. A count above the list's
  // entries, or a slot outside it, is refused (false). The flag setters take 1 as on and any
  // other number as off.
  bool SetArrayIdx(ULONG count) { return record_->SetArrayIdx(count); }
  bool SetArray(ULONG slot, ULONG method) { return record_->SetArray(slot, method); }
  void SetDerivative(ULONG points) { record_->SetDerivative(points); }
  void SetSmooth(ULONG points) { record_->SetSmooth(points); }
  void SetMultChoice(ULONG choice) { record_->SetMultChoice(choice); }
  void SetMultSmpIdx(ULONG sample) { record_->SetMultSmpIdx(sample); }
  void SetMultiplyVal(float value) { record_->SetMultiplyVal(value); }
  void SetNormalize(float value) { record_->SetNormalize(value); }
  void SetSubButton1(ULONG on) { record_->SetSubButton1(on == 1); }
  void SetSubValue(float value) { record_->SetSubValue(value); }
  void SetSubButton2(ULONG on) { record_->SetSubButton2(on == 1); }
  void SetSubVar(ULONG variable) { record_->SetSubVar(variable); }
  void SetMSCSmpMaskFlag(ULONG on) { record_->SetMSCSmpMaskFlag(on == 1); }
  void SetMSCMaskSmp(ULONG sample) { record_->SetMSCMaskSmp(sample); }
  void SetDivChoice(ULONG choice) { record_->SetDivChoice(choice); }
  void SetDivMaskSmp(ULONG sample) { record_->SetDivMaskSmp(sample); }
  void SetDivSmpMaskFlag(ULONG on) { record_->SetDivSmpMaskFlag(on == 1); }
  void SetDivSmp(ULONG sample) { record_->SetDivSmp(sample); }
  void SetDivVar(ULONG variable) { record_->SetDivVar(variable); }
  void SetBLSmpToSub(ULONG sample) { record_->SetBLSmpToSub(sample); }
  void SetBLMaskSmp(ULONG sample) { record_->SetBLMaskSmp(sample); }
  void SetBLSmpMaskFlag(ULONG on) { record_->SetBLSmpMaskFlag(on == 1); }
  void SetAlignWindowSize(ULONG points) { record_->SetAlignWindowSize(points); }
  void SetAlignSmp(ULONG sample) { record_->SetAlignSmp(sample); }
  void SetWhittakerLam(float lambda) { record_->SetWhittakerLam(lambda); }
  void SetWhittakerP(float p) { record_->SetWhittakerP(p); }

  bool IsDivBySmpNeeded() const;
  bool IsDivSmpMaskNeeded() const;
  bool IsBLSmpToSubNeeded() const;
  bool IsBLSmpMaskNeeded() const;
  bool IsMSCSmpMaskNeeded() const;
  bool IsMultBySmpNeeded() const;
  bool IsNewMethodUsed() const;

  ULONG InitTransformOptionsStruct(TransformOpts* opts) const;

 private:
  ULONG UnusedMethod(ULONG n) const;
  void Hold(TransformOptionsTR* record);
  void GiveBack();

  TransformOptionsTR* record_ = nullptr;
  ULONG tag_ = 0;
  bool valid_ = false;
};
