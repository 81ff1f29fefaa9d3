#pragma once
// A header that declares a class before it opens the pair.
class DeclaredEarly;

#pragma GCC visibility push(default)

class DeclaredEarly {
 public:
  int Answer() const;
};

#pragma GCC visibility pop
