/*
 * Sets up, fills and reads out the run-option records, and releases the records they share. Each
 * algorithm's plain Init first runs RunOptionsBase::Init, which empties the shared members, and
 * then sets its type id and defaults; the Init overloads that take settings start from that state
 * and store the caller's values. Shared records must therefore be attached after Init, because a
 * later Init drops them. Enum settings are kept as 32-bit words and cast back in Get. One
 * destructor serves all the record kinds, since the derived classes add only plain fields.
 */
#include "shared/run_options_tr.h"

bool IsRunOptionsType(ULONG type) {
  // Ids 26 to 35 form one run and PLSDA's 41 stands apart, so 36 to 40 are answered with false.
  return (type >= kRunOptionsALS && type <= kRunOptionsXFORM) || type == kRunOptionsPLSDA;
}

namespace {

bool ShareTyped(HeldRecord& held, TagRef* record, ULONG type) {
  // The type id is compared at run time even though the callers' parameters are typed, since a
  // cast pointer may carry another id. Null skips the test and goes on to clear the member.
  if (record && record->GetType() != type) return false;
  return SafeReplace(held.m_pRecord, held.m_uTag, record);
}

uint32_t Low16(uint32_t pair) { return pair & 0xFFFFu; }
uint32_t High16(uint32_t pair) { return pair >> 16; }
uint32_t Pair16(int16_t low, int16_t high) {
  // The cast to uint16_t prevents sign extension: low -1 and high 0 give 0x0000FFFF, whereas
  // widening -1 directly would set the high half too.
  return static_cast<uint16_t>(low) | (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16);
}

}  // namespace

// A record set up again gives back what it held, so no tag is stranded.
void RunOptionsBase::Init() {
  m_uVersion = 0;
  // The derived Init methods leave this destructor in place; their own fields hold nothing that
  // needs releasing.
  Destructor = ROBDestructor;
  for (HeldRecord* m : {&m_TrnOpts, &m_ValClassVar, &m_Member3}) SafeReplace(m->m_pRecord, m->m_uTag, nullptr);
}

bool RunOptionsBase::TrnOpts_Share(TransformOptionsTR* record) {
  return ShareTyped(m_TrnOpts, record, kTypeTransformOptionsTR);
}

bool RunOptionsBase::ValClassVar_Share(NVectorFloat* record) {
  return ShareTyped(m_ValClassVar, record, kTypeNVectorFloat);
}

// No type test here, unlike the other two members: this slot takes a record of any type.
bool RunOptionsBase::Member3_Share(TagRef* record) { return SafeReplace(m_Member3.m_pRecord, m_Member3.m_uTag, record); }

bool RunOptionsBase::RunOptionsBaseDestructor() {
  // A refusal returns before the members are touched, so a record that stays alive keeps what it
  // shares.
  if (!TagRefDestructor()) return false;
  for (HeldRecord* m : {&m_TrnOpts, &m_ValClassVar, &m_Member3}) SafeReplace(m->m_pRecord, m->m_uTag, nullptr);
  return true;
}

bool ROBDestructor(TagRef* record) { return static_cast<RunOptionsBase*>(record)->RunOptionsBaseDestructor(); }

void RunOptionsALS::Init() {
  // Constructing a derived record runs the base Init twice, once from the base constructor and
  // once from here; the second run finds nothing held.
  RunOptionsBase::Init();
  m_uType = kRunOptionsALS;
  m_uScaling = m_uSources = 0;
  m_iNonNegAmounts = m_iNonNegProfiles = m_iUnimodAmounts = m_iUnimodProfiles = 0;
  m_uClosure = m_uInitEstimates = 0;
  m_uMaxIterations = kDefaultMaxIterations;
  m_fTolerance = kDefaultTolerance;
  m_uReserved = 0;
}

void RunOptionsALS::Init(SCALING scaling, uint32_t sources, uint32_t nonNegativity, uint32_t unimodality,
                         CLOSURE_CHOICE closure, INIT_ESTIMATES_SRC initEstimates, uint32_t maxIterations,
                         float tolerance, uint32_t reserved) {
  // Runs the plain Init first so that the type id is set and records held from an earlier use are
  // given back before the new settings go in.
  Init();
  m_uScaling = scaling;
  m_uSources = sources;
  // Splits the pair into two 16-bit flags: 0x0000FFFF stores -1 (true) for amounts and 0 (false)
  // for profiles, and Get joins them into 0x0000FFFF again.
  m_iNonNegAmounts = static_cast<int16_t>(Low16(nonNegativity));
  m_iNonNegProfiles = static_cast<int16_t>(High16(nonNegativity));
  m_iUnimodAmounts = static_cast<int16_t>(Low16(unimodality));
  m_iUnimodProfiles = static_cast<int16_t>(High16(unimodality));
  m_uClosure = closure;
  m_uInitEstimates = initEstimates;
  m_uMaxIterations = maxIterations;
  m_fTolerance = tolerance;
  m_uReserved = reserved;
}

void RunOptionsALS::Get(SCALING& scaling, uint32_t& sources, uint32_t& nonNegativity, uint32_t& unimodality,
                        CLOSURE_CHOICE& closure, INIT_ESTIMATES_SRC& initEstimates, uint32_t& maxIterations,
                        float& tolerance, uint32_t& reserved) const {
  scaling = static_cast<SCALING>(m_uScaling);
  sources = m_uSources;
  // Inverse of the split in Init, so a pair comes back bit for bit as it was passed.
  nonNegativity = Pair16(m_iNonNegAmounts, m_iNonNegProfiles);
  unimodality = Pair16(m_iUnimodAmounts, m_iUnimodProfiles);
  closure = static_cast<CLOSURE_CHOICE>(m_uClosure);
  initEstimates = static_cast<INIT_ESTIMATES_SRC>(m_uInitEstimates);
  maxIterations = m_uMaxIterations;
  tolerance = m_fTolerance;
  reserved = m_uReserved;
}

void RunOptionsSMCR::Init() {
  RunOptionsBase::Init();
  m_uType = kRunOptionsSMCR;
  m_uScaling = m_uSources = 0;
}

void RunOptionsSMCR::Init(SCALING scaling, uint32_t sources) {
  Init();
  m_uScaling = scaling;
  m_uSources = sources;
}

void RunOptionsSMCR::Get(SCALING& scaling, uint32_t& sources) const {
  scaling = static_cast<SCALING>(m_uScaling);
  sources = m_uSources;
}

// Starting threshold of the CLS, PCA, calibration and SIMCA records; their longer Init overloads
// replace it with the caller's value as given.
constexpr float kDefaultProbThreshold = 0.95f;

void RunOptionsCLS::Init() {
  RunOptionsBase::Init();
  m_uType = kRunOptionsCLS;
  m_uScaling = m_uValidation = m_uLeaveOut = 0;
  m_fProbThreshold = kDefaultProbThreshold;
}

void RunOptionsCLS::Init(SCALING scaling, float probThreshold, VALIDATING validation, uint32_t leaveOut) {
  Init();
  m_uScaling = scaling;
  m_fProbThreshold = probThreshold;
  m_uValidation = validation;
  m_uLeaveOut = leaveOut;
}

void RunOptionsCLS::Get(SCALING& scaling, float& probThreshold, VALIDATING& validation, uint32_t& leaveOut) const {
  scaling = static_cast<SCALING>(m_uScaling);
  probThreshold = m_fProbThreshold;
  validation = static_cast<VALIDATING>(m_uValidation);
  leaveOut = m_uLeaveOut;
}

void RunOptionsHCA::Init() {
  RunOptionsBase::Init();
  m_uType = kRunOptionsHCA;
  m_uScaling = m_uLinkage = m_uDistance = 0;
  // This 16-bit flag starts as true (-1), while the three choices above start at 0.
  m_iSampleVectors = -1;
}

void RunOptionsHCA::Init(SCALING scaling, CLUSTERING linkage, DISTANCE distance, int16_t sampleVectors) {
  Init();
  m_uScaling = scaling;
  m_uLinkage = linkage;
  m_uDistance = distance;
  m_iSampleVectors = sampleVectors;
}

void RunOptionsHCA::Get(SCALING& scaling, CLUSTERING& linkage, DISTANCE& distance, int16_t& sampleVectors) const {
  scaling = static_cast<SCALING>(m_uScaling);
  linkage = static_cast<CLUSTERING>(m_uLinkage);
  distance = static_cast<DISTANCE>(m_uDistance);
  sampleVectors = m_iSampleVectors;
}

void RunOptionsKNN::Init() {
  RunOptionsBase::Init();
  m_uType = kRunOptionsKNN;
  // Zero is only the starting value; the other overload stores the caller's neighbor count as
  // given.
  m_uScaling = m_uMaxNeighbors = 0;
}

void RunOptionsKNN::Init(SCALING scaling, uint32_t maxNeighbors) {
  Init();
  m_uScaling = scaling;
  m_uMaxNeighbors = maxNeighbors;
}

void RunOptionsKNN::Get(SCALING& scaling, uint32_t& maxNeighbors) const {
  scaling = static_cast<SCALING>(m_uScaling);
  maxNeighbors = m_uMaxNeighbors;
}

void RunOptionsPCA::Init() {
  RunOptionsBase::Init();
  m_uType = kRunOptionsPCA;
  m_uScaling = m_uMaxFactors = 0;
  m_fProbThreshold = kDefaultProbThreshold;
  m_uValidation = m_uLeaveOut = m_uRotation = m_uRotatedFactors = m_uQThreshFlag = 0;
}

void RunOptionsPCA::Init(SCALING scaling, uint32_t maxFactors, float probThreshold, VALIDATING validation,
                         uint32_t leaveOut, ROTATING rotation, uint32_t rotatedFactors, uint32_t marker,
                         uint32_t count, uint32_t qThreshFlag) {
  Init();
  m_uScaling = scaling;
  m_uMaxFactors = maxFactors;
  m_fProbThreshold = probThreshold;
  m_uValidation = validation;
  m_uLeaveOut = leaveOut;
  m_uRotation = rotation;
  m_uRotatedFactors = rotatedFactors;
  // The whole && test is the condition of the ?:. A matching marker with count 0 therefore stores
  // 0 even when qThreshFlag is 1, and no error is reported.
  m_uQThreshFlag = marker == kExtensionMarker && count > 0 ? qThreshFlag : 0;
}

void RunOptionsPCA::Get(SCALING& scaling, uint32_t& maxFactors, float& probThreshold, VALIDATING& validation,
                        uint32_t& leaveOut, ROTATING& rotation, uint32_t& rotatedFactors, uint32_t& marker,
                        uint32_t& count, uint32_t& qThreshFlag) const {
  scaling = static_cast<SCALING>(m_uScaling);
  maxFactors = m_uMaxFactors;
  probThreshold = m_fProbThreshold;
  validation = static_cast<VALIDATING>(m_uValidation);
  leaveOut = m_uLeaveOut;
  rotation = static_cast<ROTATING>(m_uRotation);
  rotatedFactors = m_uRotatedFactors;
  // The marker and a count of 1 are supplied here, not stored, so that the outputs of Get can be
  // passed straight back to Init without losing the flag.
  marker = kExtensionMarker;
  count = 1;
  qThreshFlag = m_uQThreshFlag;
}

// The type id is a parameter because several record types share this class; RunOptionsCalibOf
// passes its template argument. RunOptionsCalib has no constructor of its own, so an object
// created directly has only its base part set up until this runs.
void RunOptionsCalib::Init(ULONG type) {
  RunOptionsBase::Init();
  m_uType = type;
  m_uScaling = m_uMaxFactors = 0;
  m_fProbThreshold = kDefaultProbThreshold;
  m_uValidation = m_uLeaveOut = m_uOSCComponents = 0;
  m_fOSCTolerance = 0;
}

void RunOptionsCalib::Init(ULONG type, SCALING scaling, uint32_t maxFactors, float probThreshold,
                           VALIDATING validation, uint32_t leaveOut, uint32_t oscComponents, float oscTolerance) {
  // Must come before the assignments below, since it resets every field they set.
  Init(type);
  m_uScaling = scaling;
  m_uMaxFactors = maxFactors;
  m_fProbThreshold = probThreshold;
  m_uValidation = validation;
  m_uLeaveOut = leaveOut;
  m_uOSCComponents = oscComponents;
  m_fOSCTolerance = oscTolerance;
}

void RunOptionsCalib::Get(SCALING& scaling, uint32_t& maxFactors, float& probThreshold, VALIDATING& validation,
                          uint32_t& leaveOut, uint32_t& oscComponents, float& oscTolerance) const {
  scaling = static_cast<SCALING>(m_uScaling);
  maxFactors = m_uMaxFactors;
  probThreshold = m_fProbThreshold;
  validation = static_cast<VALIDATING>(m_uValidation);
  leaveOut = m_uLeaveOut;
  oscComponents = m_uOSCComponents;
  oscTolerance = m_fOSCTolerance;
}

void RunOptionsSIMCA::Init() {
  RunOptionsBase::Init();
  m_uType = kRunOptionsSIMCA;
  m_uScaling = m_uMaxFactors = m_uScope = 0;
  m_fProbThreshold = kDefaultProbThreshold;
}

void RunOptionsSIMCA::Init(SCALING scaling, uint32_t maxFactors, float probThreshold, SCOPE scope) {
  // Sets the type id and clears the shared members; the four assignments then replace all the
  // defaults.
  Init();
  m_uScaling = scaling;
  m_uMaxFactors = maxFactors;
  m_fProbThreshold = probThreshold;
  m_uScope = scope;
}

void RunOptionsSIMCA::Get(SCALING& scaling, uint32_t& maxFactors, float& probThreshold, SCOPE& scope) const {
  scaling = static_cast<SCALING>(m_uScaling);
  maxFactors = m_uMaxFactors;
  probThreshold = m_fProbThreshold;
  scope = static_cast<SCOPE>(m_uScope);
}

void RunOptionsXFORM::Init() {
  RunOptionsBase::Init();
  // This record adds no fields, so the type id is all that it sets beyond the base; its settings
  // travel in the shared members.
  m_uType = kRunOptionsXFORM;
}
