#pragma once
// The recording multi-curve library: a test-only component serving the multi-curve class id, for
// tests that register it in a scratch registry and let the line plot bind it by class id. Asked
// for IID_IRecordingMvServer, an object answers its recorder (one reference added, released
// through the component's interface).
#include "interfaces/lendrow.h"
#include "qem/views/tests/recording_mv_view_server.h"

// {5B1C7E02-3F44-4C1A-9E27-6A0D51C3B7E9}
constexpr IID IID_IRecordingMvServer = {0x5B1C7E02, 0x3F44, 0x4C1A, {0x9E, 0x27, 0x6A, 0x0D, 0x51, 0xC3, 0xB7, 0xE9}};
