#include "platform/kernel/module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/last_error.h"

namespace {

const std::string kProbe = MODULE_PROBE_FILE;

std::string windowsForm(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

TEST(Module, OneFileIsOneHandleUntilItsLastLoadIsGivenBack) {
  ULONG before = platform::LoadLibraryCount();
  HMODULE first = LoadLibrary(kProbe.c_str());
  ASSERT_NE(first, 0u);
  EXPECT_EQ(LoadLibrary(windowsForm(kProbe).c_str()), first);
  EXPECT_EQ(platform::LoadLibraryCount() - before, 2u);
  EXPECT_EQ(GetModuleHandle(kProbe.c_str()), first);

  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(GetModuleHandle(kProbe.c_str()), first) << "one load is still held";
  EXPECT_TRUE(FreeLibrary(first));
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // The file is gone from the process: nothing finds it, and a new load is a new module.
  EXPECT_EQ(dlopen(kProbe.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  EXPECT_EQ(GetModuleHandle(kProbe.c_str()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  HMODULE again = LoadLibrary(kProbe.c_str());
  EXPECT_NE(again, 0u);
  EXPECT_NE(again, first);
  EXPECT_TRUE(FreeLibrary(again));
}

TEST(Module, AFileTheProcessHoldsKeepsItsHandleAfterTheExtraLoad) {
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&LoadLibrary), &info), 0);
  HMODULE loaded = LoadLibrary(info.dli_fname);
  ASSERT_NE(loaded, 0u);
  EXPECT_TRUE(FreeLibrary(loaded));
  EXPECT_EQ(GetModuleHandle(info.dli_fname), loaded);
  EXPECT_FALSE(FreeLibrary(loaded)) << "no load of ours is left to give back";

  HMODULE program = GetModuleHandle(nullptr);
  EXPECT_NE(program, 0u);
  EXPECT_EQ(GetModuleHandle(nullptr), program);
  EXPECT_NE(program, loaded);
}

TEST(Module, WhatCannotBeLoadedGivesNoHandle) {
  for (const char* file : {static_cast<const char*>(nullptr), "", "/no/such/library.so"}) {
    SetLastError(0);
    EXPECT_EQ(LoadLibrary(file), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  }
  EXPECT_EQ(GetModuleHandle("/no/such/library.so"), 0u);
  EXPECT_FALSE(FreeLibrary(0));
}

}  // namespace
