#pragma once
// A module of the program: a name and the instance handle its resources (bitmaps, texts) are
// registered under.
#include <string>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

class TModule {
 public:
  explicit TModule(const char* name = nullptr, HINSTANCE instance = 0)
      : name_(name ? name : ""), instance_(instance) {}
  virtual ~TModule() {}
  TModule(const TModule&) = delete;
  TModule& operator=(const TModule&) = delete;

  const char* GetName() const { return name_.c_str(); }
  HINSTANCE GetInstance() const { return instance_; }
  void SetInstance(HINSTANCE instance) { instance_ = instance; }

 private:
  std::string name_;
  HINSTANCE instance_;
};

#pragma GCC visibility pop
