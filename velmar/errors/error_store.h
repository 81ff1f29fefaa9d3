#pragma once
// The layout of the process-wide error store kept in the error report heap. Every module that
// carries the error manager compiles this one layout, so they all read and write one store.
// Links are real pointers (the store never leaves the process), so records are wider than the
// seven 32-bit words of the original.
#include "platform/kernel/types.h"

namespace errstore {

constexpr ULONG kControlMarker0 = 0xE315AB9C;
constexpr ULONG kControlMarker1 = 0xD082F467;
constexpr ULONG kNewestMarker = 0xF94D656E;
constexpr ULONG kHandleWords = 1000;
constexpr ULONG kMaxHandles = kHandleWords * 32;
constexpr ULONG kLoggedBit = 0x80000000u;
constexpr ULONG kLateFreeSeconds = 450;
constexpr ULONG kSweepEvery = 100;
constexpr ULONG kMaxStringParam = 1023;

struct ParamNode {
  ULONG kind;
  void* value;
  ParamNode* next;
};

struct Record {
  ULONG marker;  // kNewestMarker on the newest record only
  ULONG number;  // kLoggedBit set once written to the log
  ULONG severity;
  char* source;
  ParamNode* first;
  ParamNode* last;
  Record* older;
};

struct LateFree {
  void* block;
  ULONG queued;  // tick count in milliseconds; compared modulo 2^32, so its wrap is harmless
  LateFree* next;
};

struct ControlBlock {
  ULONG marker[2];
  ULONG handleCount;  // handles issued since the last halt; 0 means halted
  ULONG handleBits[kHandleWords];
  ULONG clearCount;
  ULONG unused;  // the late-free head of the 32-bit layout; it is the pointer below here
  LateFree* lateFree;
  Record* newest;
};

}  // namespace errstore
