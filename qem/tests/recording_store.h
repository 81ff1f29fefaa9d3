#pragma once
// A data store for the library's tests: the build's real store behind a front that records what
// the library asks of it, registered for the store's class id while the test runs, so the
// library's GetSvInterface finds the front.
#include <string>
#include <vector>

#include "interfaces/storvane.h"
#include "platform/com/com.h"

namespace qemtest {

#define FORWARD(name, params, args) \
  HRESULT name params override { return inner_->name args; }
#define RESERVED(slot) \
  HRESULT Reserved##slot() override { return inner_->Reserved##slot(); }

class RecordingStore final : public IShareData {
 public:
  // slot points at whoever keeps this front; it is emptied when the front goes.
  RecordingStore(IShareData* inner, RecordingStore** slot) : inner_(inner), slot_(slot) { inner_->AddRef(); }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IShareDataViews) {  // the views' interface has the same operations
      *object = static_cast<IShareData*>(this);
      AddRef();
      return S_OK;
    }
    if (iid == IID_IUnknown || iid == IID_IShareData) {
      *object = static_cast<IShareData*>(this);
      AddRef();
      return S_OK;
    }
    return inner_->QueryInterface(iid, object);  // error objects come from the real store
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Connect(const char* identity) override {
    connects.push_back(identity ? identity : "<none>");
    return inner_->Connect(identity);
  }
  HRESULT OpenFile(STOR_VANE_ID root, const char* path, ULONG flags, ULONG* fileType, STOR_VANE_ID* file) override {
    askedKinds.push_back(fileType ? *fileType : 0);
    HRESULT hr = inner_->OpenFile(root, path, flags, fileType, file);
    if (SUCCEEDED(hr)) opened.push_back(*file);
    if (SUCCEEDED(hr) && reportKind) *fileType = reportKind;
    return hr;
  }
  HRESULT WriteFile(STOR_VANE_ID file, ULONG flags) override {
    writeFlags.push_back(flags);
    return failWrites ? SV_E_WRITE : inner_->WriteFile(file, flags);
  }
  HRESULT GetNextFormat(ULONG fileType, ULONG format, ULONG* next) override {
    HRESULT hr = inner_->GetNextFormat(fileType, format, next);
    return failLastNextFormatOf && fileType == failLastNextFormatOf && SUCCEEDED(hr) && *next >= 999 ? E_FAIL : hr;
  }
  HRESULT CloseFile(STOR_VANE_ID file) override {
    closed.push_back(file);
    return inner_->CloseFile(file);
  }

  FORWARD(CreateNode, (STOR_VANE_ID parent, ULONG kind, STOR_VANE_ID* node), (parent, kind, node))
  FORWARD(AddSibling, (STOR_VANE_ID node, ULONG kind, STOR_VANE_ID* sibling), (node, kind, sibling))
  FORWARD(DeleteNode, (STOR_VANE_ID node), (node))
  FORWARD(GetRecord, (STOR_VANE_ID node, TagRef** record), (node, record))
  FORWARD(GetNodeType, (STOR_VANE_ID node, ULONG* type), (node, type))
  FORWARD(SetNodeType, (STOR_VANE_ID node, ULONG type), (node, type))
  FORWARD(GetLabel, (STOR_VANE_ID node, ULONG size, char* buffer), (node, size, buffer))
  FORWARD(SetLabel, (STOR_VANE_ID node, const char* label), (node, label))
  HRESULT PutRecord(STOR_VANE_ID node, TagRef* record) override {
    return failPuts ? E_OUTOFMEMORY : inner_->PutRecord(node, record);
  }
  FORWARD(FirstChild, (STOR_VANE_ID node, STOR_VANE_ID* child), (node, child))
  FORWARD(GetParent, (STOR_VANE_ID node, STOR_VANE_ID* parent), (node, parent))
  FORWARD(NextSibling, (STOR_VANE_ID node, STOR_VANE_ID* sibling), (node, sibling))
  FORWARD(FindChildByType, (ULONG type, STOR_VANE_ID parent, STOR_VANE_ID* child), (type, parent, child))
  FORWARD(NextSiblingByType, (ULONG type, STOR_VANE_ID node, STOR_VANE_ID* sibling), (type, node, sibling))
  FORWARD(FindChildByLabel, (const char* label, STOR_VANE_ID parent, STOR_VANE_ID* child), (label, parent, child))
  FORWARD(FindSiblingByLabel, (const char* label, STOR_VANE_ID node, STOR_VANE_ID* sibling), (label, node, sibling))
  FORWARD(GetFormatCount, (ULONG fileType, ULONG* count), (fileType, count))
  HRESULT CreateFile(STOR_VANE_ID root, const char* path, ULONG fileType, STOR_VANE_ID* file) override {
    return inner_->CreateFile(root, path, createAs ? createAs : fileType, file);
  }
  FORWARD(GetFormatCode, (ULONG fileType, ULONG format, ULONG* code), (fileType, format, code))
  FORWARD(GetFormatExtension, (ULONG fileType, ULONG format, ULONG size, char* buffer), (fileType, format, size, buffer))
  FORWARD(GetFormatTextNumber, (ULONG fileType, ULONG format, ULONG* number), (fileType, format, number))
  FORWARD(GetFirstFormat, (ULONG fileType, ULONG* format), (fileType, format))
  FORWARD(GetFormatFlags, (ULONG format, ULONG* flags), (format, flags))
  FORWARD(GetFormatLoadFlag, (ULONG fileType, ULONG format, BYTE* flag), (fileType, format, flag))
  FORWARD(GetFormatThirdFlag, (ULONG fileType, ULONG format, BYTE* flag), (fileType, format, flag))
  FORWARD(GetFormatSaveFlag, (ULONG fileType, ULONG format, BYTE* flag), (fileType, format, flag))
  FORWARD(ReadFile, (STOR_VANE_ID file, ULONG flags), (file, flags))
  FORWARD(PrepareWrite, (STOR_VANE_ID file, ULONG flags), (file, flags))
  FORWARD(CountChildren, (STOR_VANE_ID node, ULONG* count), (node, count))
  RESERVED(4) RESERVED(8) RESERVED(10) RESERVED(11) RESERVED(19) RESERVED(21) RESERVED(23) RESERVED(24)
  RESERVED(25) RESERVED(27) RESERVED(29) RESERVED(31) RESERVED(32) RESERVED(49) RESERVED(50) RESERVED(51)
  RESERVED(52) RESERVED(53) RESERVED(54) RESERVED(55) RESERVED(56) RESERVED(57) RESERVED(58) RESERVED(59)
  RESERVED(60) RESERVED(61) RESERVED(62) RESERVED(63) RESERVED(64) RESERVED(65) RESERVED(66) RESERVED(67)
  RESERVED(68) RESERVED(69) RESERVED(70) RESERVED(71)

  bool failWrites = false;  // when set, slot 48 fails as a full disk would, writing nothing
  bool failPuts = false;    // when set, slot 16 refuses every record
  ULONG reportKind = 0;  // when set, the kind a successful load reports instead of the real one
  ULONG failLastNextFormatOf = 0;  // when set, that type's walk fails on its last GetNextFormat
  ULONG createAs = 0;  // when set, files are created as this kind, standing in for kinds the store lacks
  std::vector<ULONG> writeFlags;
  std::vector<std::string> connects;
  std::vector<ULONG> askedKinds;
  std::vector<STOR_VANE_ID> opened;
  std::vector<STOR_VANE_ID> closed;

 private:
  ~RecordingStore() {
    if (*slot_ == this) *slot_ = nullptr;
    inner_->Release();
  }
  IShareData* inner_;
  RecordingStore** slot_;
  ULONG refs_ = 1;
};

#undef FORWARD
#undef RESERVED

// Serves one recording store over a real one for as long as it is registered; with no store to
// serve, creation fails as it does when the data store is not installed.
class RecordingStoreFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = (iid == IID_IUnknown || iid == IID_IClassFactory) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID iid, void** object) override {
    *object = nullptr;
    if (!real) return E_FAIL;
    made = new RecordingStore(real, &made);
    HRESULT hr = made->QueryInterface(iid, object);
    made->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

  IShareData* real = nullptr;
  RecordingStore* made = nullptr;  // the newest while someone holds it, else null
};

}  // namespace qemtest
