#pragma once
// A hierarchical key/value store kept in one file, under the Reg* names. Results are Win32 status
// codes. Key and value names compare without regard to case; sub-keys enumerate in name order.
// The file is $MORVENHALE_REGISTRY, else registry.dat in the configuration folder; it is read on
// first use and written back after every change.
#include <string>

#include "platform/kernel/file_search.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

typedef HANDLE HKEY;
typedef DWORD REGSAM;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr REGSAM DELETE = 0x00010000;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_BADKEY = 1010;
constexpr LONG ERROR_CANTWRITE = 1013;
constexpr LONG ERROR_KEY_DELETED = 1018;

LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options,
                    REGSAM access, void* security, HKEY* result, DWORD* disposition);
LONG RegCreateKey(HKEY key, const char* subKey, HKEY* result);
LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegOpenKey(HKEY key, const char* subKey, HKEY* result);
LONG RegCloseKey(HKEY key);

// A null or empty name is the key's default value.
LONG RegSetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// Sets the default value of the sub-key (made when missing) to a REG_SZ text.
LONG RegSetValue(HKEY key, const char* subKey, DWORD type, const char* data, DWORD size);
// A null data asks only for type and size; a short buffer gives ERROR_MORE_DATA and the size.
LONG RegQueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
// The default value of the sub-key as text.
LONG RegQueryValue(HKEY key, const char* subKey, char* data, LONG* size);

// size counts the buffer, terminator included.
LONG RegEnumKey(HKEY key, DWORD index, char* name, DWORD size);
// nameSize: the buffer in, the name's length without terminator out.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, char* keyClass,
                  DWORD* classSize, FILETIME* lastWrite);
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* dataSize);

// Refuses (ERROR_ACCESS_DENIED) a key that still has sub-keys.
LONG RegDeleteKey(HKEY key, const char* subKey);
LONG RegDeleteValue(HKEY key, const char* name);

namespace platform {
// The deepest a key lies below its root: a deeper key in the file is not loaded, and none is made.
constexpr size_t kMaxRegistryKeyDepth = 64;
// The file the registry lives in, as chosen now.
std::string RegistryFilePath();
// Drops what was read and reads the file chosen now (after a test points the variable elsewhere).
void RegistryReload();
}  // namespace platform

#pragma GCC visibility pop
