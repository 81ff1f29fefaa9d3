#pragma once
// Best sample and variable selection: a new exclusion set keeping only the samples or the X
// variables that the ranking components pick from a set. The options records are the
// components' own (interfaces/ranking.h).
#include "interfaces/ranking.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class MvName;

constexpr ULONG kSmpSelMethods = 5;
constexpr ULONG kVarSelMethods = 4;
// The short names used in descriptions and the full names, in method order.
constexpr char kSmpSelShortNames[kSmpSelMethods][7] = {"KS", "OL", "PCAHG", "Rand", "Dup"};
constexpr char kVarSelShortNames[kVarSelMethods][7] = {"SDRank", "FW", "VW", "Slatz"};
constexpr char kSmpSelNames[kSmpSelMethods][25] = {"Kennard-Stone", "Orthogonal Leverage", "PCA Hypergrid", "Random",
                                                   "Duplex"};
constexpr char kVarSelNames[kVarSelMethods][25] = {"Std Dev Rank", "Fisher Weight", "Variance Weight", "Slatz"};

// The set named setName gives a new set "<name> <description>" without the samples the ranking
// leaves out, class by class (classVar below 1: one class of every included sample). With
// complement, a second set keeps the others; Duplex also makes its validation set. Both of those
// include every X column. False, and no set, when the set, the data store, the component or a
// ranking fails; word 4 of the options is sent as 0.
QEM_API bool qemSelectBestSamples(MvName* setName, udtSampleSelectOptions* options, LONG classVar, bool complement);
// The new set keeps only the X columns the ranking picks (the class column classVar, above 0,
// for the class-weight methods). Slatz ranks every included column and keeps the number asked,
// with uniquePairs by the pair rule on names "left/right". The options come back as given.
QEM_API bool qemSelectBestVariables(MvName* setName, udtVariableSelectOptions* options, bool uniquePairs,
                                    LONG classVar);

// New names holding the description of a selection (one reference for the caller), such as
// "[KS-10]", "[Dup-20%-Class-<Val>]" or "[FW-5-Class]"; a null or empty class name is left out.
QEM_API MvName* qemGenBestSmpDesc(const udtSampleSelectOptions* options, const char* className, bool validation);
QEM_API MvName* qemGenBestVarDesc(const udtVariableSelectOptions* options, const char* className);
