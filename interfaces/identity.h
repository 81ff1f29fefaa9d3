#pragma once
// The optional user-identity component: who made the data, as the data certificate records it.
#include "platform/com/unknown.h"

// {2EF56442-12CC-11D7-9717-0002E315C530}
constexpr IID IID_IUserIdentity = {0x2EF56442, 0x12CC, 0x11D7, {0x97, 0x17, 0x00, 0x02, 0xE3, 0x15, 0xC5, 0x30}};

// Texts it answers stay its own (null: none).
struct IUserIdentity : IUnknown {
  virtual const char* GetAuthenticationID() = 0;      // slot 3
  virtual const char* GetAuthenticationSource() = 0;  // slot 4

 protected:
  ~IUserIdentity() = default;
};
