#pragma once
// One form for pointers in the system's texts, whatever the C library's %p writes: upper-case
// hexadecimal, at least eight digits, without "0x".
#include <string>

#include "velmar/velmar_api.h"

VELMAR_API std::string PointerText(const void* p);
