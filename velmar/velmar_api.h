#pragma once
// Symbols velmar exports. Modules that compile their own copies of velmar sources define
// VELMAR_API as empty and build with hidden visibility, so two copies never bind to each other.
#ifndef VELMAR_API
#define VELMAR_API __attribute__((visibility("default")))
#endif

// Members of the later revision of the base classes that Ondrel carries: declared on the classes
// here, defined and exported only by the module whose copies are of that revision. velmar itself
// defines none of them, so a caller links that module.
#define VELMAR_LATER_API __attribute__((visibility("default")))
