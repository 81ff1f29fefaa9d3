#pragma once
// The driver behind one registry entry. Every operation has a base answer that does nothing, so a
// driver overrides only what it serves.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

class AlgResultID;
class DataType;
class MvNames;
class Options;

class QEM_API AlgorithmServer : public RefClass {
 public:
  AlgorithmServer() = default;
  ~AlgorithmServer() override = default;
  AlgorithmServer(const AlgorithmServer&) = delete;
  AlgorithmServer& operator=(const AlgorithmServer&) = delete;

  virtual bool SetOptions(Options* options);
  virtual Options* CopyOptions(bool prediction);
  // A new data object computed for the result, or null.
  virtual DataType* DoAlgVerb(const char* verb, AlgResultID* id, LONG first, LONG second);
  virtual DataType* InstVar();
  virtual bool MakeAlgPlots(AlgResultID* id);
  virtual MvNames* GetAlgInfo(AlgResultID* id);
};
