#pragma once
// One entry of the algorithm registry: its id, name and order, and the driver it owns, to which
// its operations pass their arguments unchanged.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/set_manager.h"

class AlgorithmServer;
class AlgResultID;
class DataType;
class MvName;
class MvNames;
class Options;

typedef ULONG ALGO_ID;

class QEM_API Alg : public Element {
 public:
  // Takes over the driver; the name's text is copied.
  Alg(ALGO_ID id, MvName* name, AlgorithmServer* driver, ULONG order);
  ~Alg() override;

  ALGO_ID GetID() const { return id_; }
  ULONG GetOrder() const { return order_; }
  AlgorithmServer* GetDriver() const { return driver_; }
  bool SetOptions(Options* options);
  Options* CopyOptions(bool prediction);
  DataType* DoAlgVerb(const char* verb, AlgResultID* id, LONG first, LONG second);
  DataType* InstVar();
  bool MakeAlgPlots(AlgResultID* id);
  MvNames* GetAlgInfo(AlgResultID* id);

 private:
  ALGO_ID id_;
  AlgorithmServer* driver_;
  ULONG order_;
};
