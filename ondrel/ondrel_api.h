#pragma once
// Symbols Ondrel exports. The base sources it carries are hidden copies (VELMAR_API empty), so
// nothing of it binds to velmar's same-named code, nor velmar's to it.
#define ONDREL_API __attribute__((visibility("default")))
