/*
 * Keeps the settings of an ALS curve resolution as eight plain values that can be reset, copied
 * from another object and printed as one log line. The constructor gives the fields a first value
 * and then runs Init, whose defaults go in through the setters. No range is checked on the way.
 */
#include "qem/drivers/als/als_options.h"

#include <cstdio>

#include "velmar/memory/heap_manager.h"

namespace {

constexpr ULONG kLogTextBytes = 80;

}  // namespace

ALSOptions::ALSOptions()
    : Options(DT_AlgOpts),
      sources_(0),
      nonNegAmounts_(0),
      nonNegProfiles_(0),
      unimodAmounts_(0),
      unimodProfiles_(0),
      closure_(CLOSURE_NONE),
      initial_(INIT_ESTIMATES_FROM_ROWS),
      scaling_(static_cast<SCALING>(0)) {
  Init();
}

ALSOptions::~ALSOptions() {}

void ALSOptions::Init() {
  SetComponents(2);
  SetNonNegativityOfAmounts(0);
  SetNonNegativityOfProfiles(0);
  SetUnimodalityOfAmounts(0);
  SetUnimodalityOfProfiles(0);
  SetClosureChoice(CLOSURE_NONE);
  SetInitialEstimatesSource(INIT_ESTIMATES_FROM_ROWS);
  SetScaling(static_cast<SCALING>(0));
}

void ALSOptions::Copy(const ALSOptions* other) {
  // A null source, or the object itself, leaves the fields as they are.
  if (!other || other == this) return;
  sources_ = other->sources_;
  nonNegAmounts_ = other->nonNegAmounts_;
  nonNegProfiles_ = other->nonNegProfiles_;
  unimodAmounts_ = other->unimodAmounts_;
  unimodProfiles_ = other->unimodProfiles_;
  closure_ = other->closure_;
  initial_ = other->initial_;
  scaling_ = other->scaling_;
}

char* ALSOptions::GetLogText() {
  auto* text = static_cast<char*>(i_malloc(kLogTextBytes, 0));
  if (!text) return nullptr;
  // With one digit per value the text takes 59 characters and a terminator; longer numbers are cut
  // off at the 80 bytes, not written past them.
  std::snprintf(text, kLogTextBytes, "Scaling:%i %i sources, NNA:%i, NNP:%i, UMA:%i, UMP:%i, CC:%i IE:%i ",
                int(scaling_), int(sources_), nonNegAmounts_, nonNegProfiles_, unimodAmounts_, unimodProfiles_,
                int(closure_), int(initial_));
  return text;
}
