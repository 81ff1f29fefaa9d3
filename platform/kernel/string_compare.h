#pragma once
// Text comparison in the user's sort order, as names are ordered for display.

#pragma GCC visibility push(default)

// Negative, 0 or positive as a sorts before, with or after b in the word order of the default
// locale: letters compare without case first (digits before letters, punctuation before digits),
// hyphens and apostrophes count only when all else is equal, and at equal letters the lower-case
// form sorts first. A null text sorts before any other; two nulls are equal.
int lstrcmpA(const char* a, const char* b);

#pragma GCC visibility pop
