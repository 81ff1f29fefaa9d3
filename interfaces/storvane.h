#pragma once
// The data store: trees of nodes (type, label, kind, one tagged record, ordered children),
// written to files and read back. Callers reach the one object of the process through
// GetSvInterface (velmar/com/com_access.h) and call it by slot: the operations below sit in the
// slots callers use, the others are reserved.
// Every operation answers a status; a negative status is a failure, described by an error
// object on the calling thread (ISupportErrorInfo).
#include "platform/com/unknown.h"

class TagRef;

// A node or file handle: a 32-bit id, never 0 or 0xFFFFFFFF, never reused within a run.
typedef ULONG STOR_VANE_ID;

// {70BAC17A-AB3A-42D6-8693-5A9A017F7B56}: the class.
constexpr CLSID CLSID_Storvane = {0x70BAC17A, 0xAB3A, 0x42D6, {0x86, 0x93, 0x5A, 0x9A, 0x01, 0x7F, 0x7B, 0x56}};

// {911BE1CC-1AEB-4894-B574-9CE990E88855}: the main interface.
constexpr IID IID_IShareData = {0x911BE1CC, 0x1AEB, 0x4894, {0xB5, 0x74, 0x9C, 0xE9, 0x90, 0xE8, 0x88, 0x55}};
// {47040F5D-017A-4277-80CE-A6319D0F2890}: the views' interface, with the same operations.
constexpr IID IID_IShareDataViews = {0x47040F5D, 0x017A, 0x4277, {0x80, 0xCE, 0xA6, 0x31, 0x9D, 0x0F, 0x28, 0x90}};

// Messages the store declares for a delimited text file: one it refuses to read (path, format,
// reason with line and field or byte offset), and a table it cannot write (format, reason).
constexpr ULONG kSvMsgTextRefused = 10196;
constexpr ULONG kSvMsgTextCannotHold = 10197;

// File kinds.
constexpr ULONG kSvFileRecognise = 0;  // on load: take the kind the file holds
constexpr ULONG kSvFileNative = 1;
constexpr ULONG kSvFileText = 2;  // delimited text: comma- or tab-separated values
constexpr ULONG kSvFileBinaryModel = 4;
constexpr ULONG kSvFileSpc = 5;    // spectra in the SPC binary layout
constexpr ULONG kSvFileJcamp = 9;  // spectra as JCAMP-DX text

// Failure statuses of our own (the usual E_POINTER, E_INVALIDARG, E_OUTOFMEMORY also occur).
constexpr HRESULT SV_E_NO_NODE = static_cast<HRESULT>(0x80040201u);       // unknown or deleted node
constexpr HRESULT SV_E_NO_FILE = static_cast<HRESULT>(0x80040202u);       // unknown or closed file handle
constexpr HRESULT SV_E_WRONG_HANDLE = static_cast<HRESULT>(0x80040203u);  // a load handle asked to write, or back
constexpr HRESULT SV_E_BAD_FILE = static_cast<HRESULT>(0x80040204u);      // damaged or not ours
constexpr HRESULT SV_E_FILE_MISSING = HRESULT_FROM_WIN32(2);               // cannot be opened
constexpr HRESULT SV_E_WRITE = static_cast<HRESULT>(0x80040205u);         // the file could not be written
// An operation or file kind this store does not offer.
constexpr HRESULT SV_E_NOT_SUPPORTED = E_NOTIMPL;

#define STORVANE_RESERVED(slot) virtual HRESULT Reserved##slot() = 0

struct IShareData : IUnknown {
  // 3: null identity disconnects. Connecting again with another identity answers S_FALSE and
  // declares 10802, keeping the first connection.
  virtual HRESULT Connect(const char* identity) = 0;
  STORVANE_RESERVED(4);
  // 5: a new empty last child of parent (0: a new last root).
  virtual HRESULT CreateNode(STOR_VANE_ID parent, ULONG kind, STOR_VANE_ID* node) = 0;
  // 6: a new empty node right after node, under the same parent.
  virtual HRESULT AddSibling(STOR_VANE_ID node, ULONG kind, STOR_VANE_ID* sibling) = 0;
  // 7: the node and everything under it; their records are untagged.
  virtual HRESULT DeleteNode(STOR_VANE_ID node) = 0;
  STORVANE_RESERVED(8);
  // 9: the record on the node (null when none); the store keeps its tag.
  virtual HRESULT GetRecord(STOR_VANE_ID node, TagRef** record) = 0;
  STORVANE_RESERVED(10);
  STORVANE_RESERVED(11);
  virtual HRESULT GetNodeType(STOR_VANE_ID node, ULONG* type) = 0;  // 12
  virtual HRESULT SetNodeType(STOR_VANE_ID node, ULONG type) = 0;   // 13
  // 14: the label into size bytes with its terminator; S_FALSE when it had to be cut.
  virtual HRESULT GetLabel(STOR_VANE_ID node, ULONG size, char* buffer) = 0;
  virtual HRESULT SetLabel(STOR_VANE_ID node, const char* label) = 0;  // 15
  // 16: the store tags the record; the record it replaces is untagged.
  virtual HRESULT PutRecord(STOR_VANE_ID node, TagRef* record) = 0;
  // 17, 18, 20: 0 when there is none. Node 0 at 17 asks for the first root; a root's parent is 0.
  virtual HRESULT FirstChild(STOR_VANE_ID node, STOR_VANE_ID* child) = 0;
  virtual HRESULT GetParent(STOR_VANE_ID node, STOR_VANE_ID* parent) = 0;
  STORVANE_RESERVED(19);
  virtual HRESULT NextSibling(STOR_VANE_ID node, STOR_VANE_ID* sibling) = 0;
  STORVANE_RESERVED(21);
  // 22, 26, 28, 30: the first match or 0. Parent 0 searches the roots; the sibling searches
  // look at the siblings after node.
  virtual HRESULT FindChildByType(ULONG type, STOR_VANE_ID parent, STOR_VANE_ID* child) = 0;
  STORVANE_RESERVED(23);
  STORVANE_RESERVED(24);
  STORVANE_RESERVED(25);
  virtual HRESULT NextSiblingByType(ULONG type, STOR_VANE_ID node, STOR_VANE_ID* sibling) = 0;
  STORVANE_RESERVED(27);
  virtual HRESULT FindChildByLabel(const char* label, STOR_VANE_ID parent, STOR_VANE_ID* child) = 0;
  STORVANE_RESERVED(29);
  virtual HRESULT FindSiblingByLabel(const char* label, STOR_VANE_ID node, STOR_VANE_ID* sibling) = 0;
  STORVANE_RESERVED(31);
  STORVANE_RESERVED(32);
  virtual HRESULT CloseFile(STOR_VANE_ID file) = 0;  // 33
  // 34, 36 to 44: the format walk.
  virtual HRESULT GetFormatCount(ULONG fileType, ULONG* count) = 0;
  // 35: a handle for writing the tree of root (the node itself and all under it) as fileType.
  virtual HRESULT CreateFile(STOR_VANE_ID root, const char* path, ULONG fileType, STOR_VANE_ID* file) = 0;
  virtual HRESULT GetFormatCode(ULONG fileType, ULONG format, ULONG* code) = 0;                          // 36
  virtual HRESULT GetFormatExtension(ULONG fileType, ULONG format, ULONG size, char* buffer) = 0;        // 37
  virtual HRESULT GetFormatTextNumber(ULONG fileType, ULONG format, ULONG* number) = 0;                  // 38
  virtual HRESULT GetFirstFormat(ULONG fileType, ULONG* format) = 0;                                     // 39
  virtual HRESULT GetFormatFlags(ULONG format, ULONG* flags) = 0;                                        // 40
  virtual HRESULT GetFormatLoadFlag(ULONG fileType, ULONG format, BYTE* flag) = 0;                       // 41
  virtual HRESULT GetFormatThirdFlag(ULONG fileType, ULONG format, BYTE* flag) = 0;                      // 42
  virtual HRESULT GetFormatSaveFlag(ULONG fileType, ULONG format, BYTE* flag) = 0;                       // 43
  virtual HRESULT GetNextFormat(ULONG fileType, ULONG format, ULONG* next) = 0;                          // 44
  // 45: reads the whole file into root: root takes the file root's type, kind, label and (when
  // it had one) record, and the file root's children are added after root's own. *fileType in:
  // the kind expected (0: recognise), out: the kind found. A refused file changes nothing.
  // flags holding a format's flags (slot 40) read that format; kind 2 files are delimited text.
  virtual HRESULT OpenFile(STOR_VANE_ID root, const char* path, ULONG flags, ULONG* fileType,
                           STOR_VANE_ID* file) = 0;
  virtual HRESULT ReadFile(STOR_VANE_ID file, ULONG flags) = 0;      // 46: already read by 45
  virtual HRESULT PrepareWrite(STOR_VANE_ID file, ULONG flags) = 0;  // 47: nothing to prepare
  // 48: writes the root's tree as it is now; the target is replaced only by a complete file.
  // flags holding a format's flags write that format (for kind 2: CSV or TSV, else by extension).
  virtual HRESULT WriteFile(STOR_VANE_ID file, ULONG flags) = 0;
  STORVANE_RESERVED(49);
  STORVANE_RESERVED(50);
  STORVANE_RESERVED(51);
  STORVANE_RESERVED(52);
  STORVANE_RESERVED(53);
  STORVANE_RESERVED(54);
  STORVANE_RESERVED(55);
  STORVANE_RESERVED(56);
  STORVANE_RESERVED(57);
  STORVANE_RESERVED(58);
  STORVANE_RESERVED(59);
  STORVANE_RESERVED(60);
  STORVANE_RESERVED(61);
  STORVANE_RESERVED(62);
  STORVANE_RESERVED(63);
  STORVANE_RESERVED(64);
  STORVANE_RESERVED(65);
  STORVANE_RESERVED(66);
  STORVANE_RESERVED(67);
  STORVANE_RESERVED(68);
  STORVANE_RESERVED(69);
  STORVANE_RESERVED(70);
  STORVANE_RESERVED(71);
  virtual HRESULT CountChildren(STOR_VANE_ID node, ULONG* count) = 0;  // 72

 protected:
  ~IShareData() = default;
};

#undef STORVANE_RESERVED
