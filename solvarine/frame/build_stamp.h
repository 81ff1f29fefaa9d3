#pragma once
// When this program was built, in the compiler's own forms ("Sep 14 2026", "18:20:57"): the about
// box and --version show the same stamp.
const char* BuildDate();
const char* BuildTime();
