#pragma once
// Symbols velmar exports. Modules that compile their own copies of velmar sources define
// VELMAR_API as empty and build with hidden visibility, so two copies never bind to each other.
#ifndef VELMAR_API
#define VELMAR_API __attribute__((visibility("default")))
#endif
