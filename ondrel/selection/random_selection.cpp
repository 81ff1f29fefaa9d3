/*
 * Draws distinct sample numbers at random, from an installed generator or else from the built-in
 * one. Both the generator pointer and the built-in state are shared by all callers. SelectRandom
 * reseeds the built-in generator from the clock, so a repeatable selection needs an installed
 * generator.
 */
#include "ondrel/selection/random_selection.h"

#include <ctime>
#include <memory>
#include <vector>

#include "ondrel/selection/selection_errors.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace ondrel {
namespace {

unsigned long state_ = 1;

// The classic linear congruential step, answering bits 16..30.
unsigned ownGenerator() {
  state_ = state_ * 1103515245ul + 12345ul;
  return static_cast<unsigned>((state_ / 65536ul) % 32768ul);
}

Random15 generator_ = nullptr;

}  // namespace

void SetRandomGenerator(Random15 generator) { generator_ = generator; }

void SeedRandomGenerator(unsigned seed) { state_ = seed; }

// The mask holds an installed generator to 0..32767, the range the scaling below relies on.
unsigned NextRandom15() { return (generator_ ? generator_() : ownGenerator()) & 0x7FFFu; }

unsigned RandomPositiveInteger(unsigned m) {
  const float r = static_cast<float>(NextRandom15());
  // Maps 0 to 1 and 32767 to m, rounding by the added half: for m = 10, a draw of 10000 gives
  // 4.25, cut to 4.
  return static_cast<unsigned>((static_cast<float>(m) - 1.0f) / 32767.0f * r + 1.5f);
}

Vector* SelectRandom(Matrix* X, unsigned c) {
  if (!X) return nullptr;
  const unsigned n = X->GetRows();
  if (c > n) {
    DeclareSelectionRefusal("SelectRandom", "Random selection requires no more samples than are supplied.");
    return nullptr;
  }
  auto result = std::make_unique<Vector>(c, 0);
  if (result->Size() != c) return nullptr;
  if (!generator_) SeedRandomGenerator(static_cast<unsigned>(std::time(nullptr)));
  // One extra slot, since sample numbers start at 1; a number already taken is drawn again.
  std::vector<bool> taken(n + 1, false);
  for (unsigned i = 1; i <= c; ++i) {
    unsigned s = RandomPositiveInteger(n);
    while (taken[s]) s = RandomPositiveInteger(n);
    taken[s] = true;
    result->Set(i, static_cast<float>(s));
  }
  return result.release();
}

}  // namespace ondrel
