#pragma once
// The run-option records a driver attaches to a data-store node under the run's data-subset
// node, and the algorithm server reads in the same process: the shared transform settings, the
// class values for class validation, a third member slot, then the algorithm's own fields in
// the order below, packed. They are never written to a stream. Flags of 16 bits hold -1 for
// true and 0 for false.
#include <cstdint>

#include "shared/alg_enums.h"
#include "shared/held_record.h"
#include "shared/n_vector_float.h"
#include "shared/transform_options_tr.h"

enum RunOptionsTypeId : ULONG {
  kRunOptionsALS = 26,
  kRunOptionsSMCR = 27,
  kRunOptionsCLS = 28,
  kRunOptionsHCA = 29,
  kRunOptionsKNN = 30,
  kRunOptionsPCA = 31,
  kRunOptionsPCR = 32,
  kRunOptionsPLS = 33,
  kRunOptionsSIMCA = 34,
  kRunOptionsXFORM = 35,
  kRunOptionsPLSDA = 41,
};

// Whether a type id is one of the run-option records.
VELMAR_API bool IsRunOptionsType(ULONG type);

class VELMAR_API RunOptionsBase : public TagRef {
 public:
  HeldRecord m_TrnOpts;      // TransformOptionsTR, shared
  HeldRecord m_ValClassVar;  // one-dimensional NVectorFloat of the included samples' classes
  HeldRecord m_Member3;      // a record of any type, unused by the drivers

  RunOptionsBase() { Init(); }
  void Init();

  // Null clears the member. A record of another type than the member's is refused (false),
  // leaving the member as it was.
  bool TrnOpts_Share(TransformOptionsTR* record);
  bool ValClassVar_Share(NVectorFloat* record);
  bool Member3_Share(TagRef* record);
  TransformOptionsTR* TrnOpts() const { return m_TrnOpts.As<TransformOptionsTR>(); }
  NVectorFloat* ValClassVar() const { return m_ValClassVar.As<NVectorFloat>(); }
  TagRef* Member3() const { return m_Member3.m_pRecord; }

  bool RunOptionsBaseDestructor();
};

VELMAR_API bool ROBDestructor(TagRef* record);

#pragma pack(push, 1)

class VELMAR_API RunOptionsALS : public RunOptionsBase {
 public:
  static constexpr uint32_t kDefaultMaxIterations = 60;
  static constexpr float kDefaultTolerance = 0.1f;

  uint32_t m_uScaling;
  uint32_t m_uSources;
  int16_t m_iNonNegAmounts;
  int16_t m_iNonNegProfiles;
  int16_t m_iUnimodAmounts;
  int16_t m_iUnimodProfiles;
  uint32_t m_uClosure;
  uint32_t m_uInitEstimates;
  uint32_t m_uMaxIterations;
  float m_fTolerance;
  uint32_t m_uReserved;

  RunOptionsALS() { Init(); }
  void Init();
  // Each flag pair packs amounts in its low 16 bits and profiles in its high 16 bits.
  void Init(SCALING scaling, uint32_t sources, uint32_t nonNegativity, uint32_t unimodality,
            CLOSURE_CHOICE closure, INIT_ESTIMATES_SRC initEstimates, uint32_t maxIterations,
            float tolerance, uint32_t reserved);
  void Get(SCALING& scaling, uint32_t& sources, uint32_t& nonNegativity, uint32_t& unimodality,
           CLOSURE_CHOICE& closure, INIT_ESTIMATES_SRC& initEstimates, uint32_t& maxIterations,
           float& tolerance, uint32_t& reserved) const;
};

class VELMAR_API RunOptionsSMCR : public RunOptionsBase {
 public:
  uint32_t m_uScaling;
  uint32_t m_uSources;

  RunOptionsSMCR() { Init(); }
  void Init();
  void Init(SCALING scaling, uint32_t sources);
  void Get(SCALING& scaling, uint32_t& sources) const;
};

class VELMAR_API RunOptionsCLS : public RunOptionsBase {
 public:
  uint32_t m_uScaling;
  uint32_t m_uValidation;
  uint32_t m_uLeaveOut;
  float m_fProbThreshold;

  RunOptionsCLS() { Init(); }
  void Init();
  void Init(SCALING scaling, float probThreshold, VALIDATING validation, uint32_t leaveOut);
  void Get(SCALING& scaling, float& probThreshold, VALIDATING& validation, uint32_t& leaveOut) const;
};

class VELMAR_API RunOptionsHCA : public RunOptionsBase {
 public:
  uint32_t m_uScaling;
  uint32_t m_uLinkage;
  uint32_t m_uDistance;
  int16_t m_iSampleVectors;

  RunOptionsHCA() { Init(); }
  void Init();
  void Init(SCALING scaling, CLUSTERING linkage, DISTANCE distance, int16_t sampleVectors);
  void Get(SCALING& scaling, CLUSTERING& linkage, DISTANCE& distance, int16_t& sampleVectors) const;
};

class VELMAR_API RunOptionsKNN : public RunOptionsBase {
 public:
  uint32_t m_uScaling;
  uint32_t m_uMaxNeighbors;

  RunOptionsKNN() { Init(); }
  void Init();
  void Init(SCALING scaling, uint32_t maxNeighbors);
  void Get(SCALING& scaling, uint32_t& maxNeighbors) const;
};

class VELMAR_API RunOptionsPCA : public RunOptionsBase {
 public:
  // The extension that carries the Q-threshold flag, as the caller passes it.
  static constexpr uint32_t kExtensionMarker = 0xD656D49F;

  uint32_t m_uScaling;
  uint32_t m_uMaxFactors;
  float m_fProbThreshold;
  uint32_t m_uValidation;
  uint32_t m_uLeaveOut;
  uint32_t m_uRotation;
  uint32_t m_uRotatedFactors;
  uint32_t m_uQThreshFlag;

  RunOptionsPCA() { Init(); }
  void Init();
  // The flag is stored only with the marker and a count above 0; otherwise 0.
  void Init(SCALING scaling, uint32_t maxFactors, float probThreshold, VALIDATING validation,
            uint32_t leaveOut, ROTATING rotation, uint32_t rotatedFactors, uint32_t marker,
            uint32_t count, uint32_t qThreshFlag);
  // marker and count come back as the marker and 1.
  void Get(SCALING& scaling, uint32_t& maxFactors, float& probThreshold, VALIDATING& validation,
           uint32_t& leaveOut, ROTATING& rotation, uint32_t& rotatedFactors, uint32_t& marker,
           uint32_t& count, uint32_t& qThreshFlag) const;
};

// The calibration records (PCR, PLS, PLS-DA) share one field list.
class VELMAR_API RunOptionsCalib : public RunOptionsBase {
 public:
  uint32_t m_uScaling;
  uint32_t m_uMaxFactors;
  float m_fProbThreshold;
  uint32_t m_uValidation;
  uint32_t m_uLeaveOut;
  uint32_t m_uOSCComponents;
  float m_fOSCTolerance;

  void Init(ULONG type);
  void Init(ULONG type, SCALING scaling, uint32_t maxFactors, float probThreshold, VALIDATING validation,
            uint32_t leaveOut, uint32_t oscComponents, float oscTolerance);
  void Get(SCALING& scaling, uint32_t& maxFactors, float& probThreshold, VALIDATING& validation,
           uint32_t& leaveOut, uint32_t& oscComponents, float& oscTolerance) const;
};

template <ULONG kType>
class RunOptionsCalibOf : public RunOptionsCalib {
 public:
  RunOptionsCalibOf() { Init(); }
  void Init() { RunOptionsCalib::Init(kType); }
  void Init(SCALING scaling, uint32_t maxFactors, float probThreshold, VALIDATING validation, uint32_t leaveOut,
            uint32_t oscComponents, float oscTolerance) {
    RunOptionsCalib::Init(kType, scaling, maxFactors, probThreshold, validation, leaveOut, oscComponents,
                          oscTolerance);
  }
};

class RunOptionsPCR : public RunOptionsCalibOf<kRunOptionsPCR> {};
class RunOptionsPLS : public RunOptionsCalibOf<kRunOptionsPLS> {};
class RunOptionsPLSDA : public RunOptionsCalibOf<kRunOptionsPLSDA> {};

class VELMAR_API RunOptionsSIMCA : public RunOptionsBase {
 public:
  uint32_t m_uScaling;
  uint32_t m_uMaxFactors;
  float m_fProbThreshold;
  uint32_t m_uScope;

  RunOptionsSIMCA() { Init(); }
  void Init();
  void Init(SCALING scaling, uint32_t maxFactors, float probThreshold, SCOPE scope);
  void Get(SCALING& scaling, uint32_t& maxFactors, float& probThreshold, SCOPE& scope) const;
};

class VELMAR_API RunOptionsXFORM : public RunOptionsBase {
 public:
  RunOptionsXFORM() { Init(); }
  void Init();
};

#pragma pack(pop)
