#pragma once
// Errors are declared, never thrown: a failing routine declares a record with its source text,
// severity, message number and typed parameters; the record is kept in one process-wide store,
// written to the log at once, and handed back as an opaque handle.
#include "platform/kernel/types.h"
#include "velmar/velmar_api.h"

enum ErrSeverity : ULONG {
  ERR_MESSAGE = 0,
  ERR_WARNING = 1,
  ERR_ERROR = 2,
  ERR_CRITICAL = 3,
};

// Kinds of the (kind, value) pairs that follow the parameter count of err_Declare.
enum ErrParamKind : ULONG {
  ERR_PARAM_STRING = 1,    // const char*; stored as at most 1023 characters
  ERR_PARAM_INT = 2,       // int
  ERR_PARAM_UNSIGNED = 3,  // unsigned int
  ERR_PARAM_FLOAT = 4,     // float, passed promoted to double; stored single
  ERR_PARAM_DOUBLE = 5,    // double
  ERR_PARAM_POINTER = 6,   // pointer
};

VELMAR_API ULONG err_StartErrorHandling();
VELMAR_API void err_HaltErrorHandling(ULONG handle);
VELMAR_API bool err_IsHalted();

VELMAR_API void* err_Declare(const char* source, ULONG severity, ULONG messageNumber, ULONG parameterCount, ...);
VELMAR_API void* err_PostMessage(const char* text);
VELMAR_API bool err_BoostSeverity(void* record, ULONG severity);

VELMAR_API void* err_IsError();
VELMAR_API void* err_NextError(void* record);
VELMAR_API bool err_Clear(void* record);
VELMAR_API bool err_ClearAll(void* record);

// Texts and values handed out belong to the error manager and stay valid for at least 450 s.
VELMAR_API bool err_GetError(void* record, char*& text);
VELMAR_API bool err_GetSource(void* record, char*& source);
VELMAR_API bool err_GetSeverity(void* record, ULONG& severity);
VELMAR_API bool err_GetCode(void* record, ULONG& code);
VELMAR_API bool err_GetNumParams(void* record, ULONG& count);
VELMAR_API bool err_GetParamType(void* record, ULONG index, ULONG& kind);
VELMAR_API bool err_GetParam(void* record, ULONG index, void*& value);

VELMAR_API const char* GetExceptionString(ULONG code);
