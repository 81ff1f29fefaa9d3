/*
 * Carries four counts, fixed at construction, in a packet tagged INFO_DATA, so that code holding
 * only the base class can tell which payload it has.
 */
#pragma once
// The payload of "data created": the counts of the new, still empty table.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/info_packet.h"

class QEM_API DataInfo : public InfoPacket {
 public:
  DataInfo(ULONG independent, ULONG classVars, ULONG dependent, ULONG samples)
      : InfoPacket(INFO_DATA), independent_(independent), class_(classVars), dependent_(dependent), samples_(samples) {}
  ULONG GetNumIndepVars() const { return independent_; }
  ULONG GetNumClassVars() const { return class_; }
  ULONG GetNumDepVars() const { return dependent_; }
  ULONG GetNumSamples() const { return samples_; }
  // Columns only, samples left out: 3 independent, 1 class and 2 dependent variables give 6.
  ULONG NumTotalVars() const { return independent_ + class_ + dependent_; }

 private:
  ULONG independent_;
  ULONG class_;
  ULONG dependent_;
  ULONG samples_;
};
