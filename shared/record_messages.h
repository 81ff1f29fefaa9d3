#pragma once
// Message numbers the tagged records declare.
#include "platform/kernel/types.h"

constexpr ULONG kMsgDimensionCountDiffers = 10140;
constexpr ULONG kMsgTransposed = 10141;
constexpr ULONG kMsgTagRefMalloc = 10151;
constexpr ULONG kMsgWrongRecordType = 10156;
constexpr ULONG kMsgOverlayWrongType = 10157;
constexpr ULONG kMsgIndexOutsideExtent = 10158;
constexpr ULONG kMsgBadCall = 10175;  // generic: a null stream, an unknown copy mode
constexpr ULONG kMsgBadCopyMode = 10191;
// Our own numbers: an archive block whose contents cannot be true; a shape whose storage
// would not fit in 32 bits; a record deleted while holders still had tags on it; transform
// method numbers no table knows, dropped from a list read.
constexpr ULONG kMsgBadRecordBlock = 10192;
constexpr ULONG kMsgShapeTooLarge = 10193;
constexpr ULONG kMsgDeletedWhileTagged = 10194;
constexpr ULONG kMsgMethodsDropped = 10198;
