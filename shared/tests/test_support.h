#pragma once
// Helpers for the tagged-record tests: an error store per test, a scratch folder for report
// files, and memory streams for archive blocks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/ini_file.h"
#include "shared/record_streamer.h"
#include "shared/stream_proxy.h"
#include "shared/tag_ref.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/log_file.h"

class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override { handle_ = err_StartErrorHandling(); }
  void TearDown() override { err_HaltErrorHandling(handle_); }

  static ULONG LastCode() {
    ULONG code = 0;
    void* e = err_IsError();
    if (e) err_GetCode(e, code);
    return code;
  }
  static std::string LastSource() {
    char* source = nullptr;
    void* e = err_IsError();
    return e && err_GetSource(e, source) ? source : "";
  }

 private:
  ULONG handle_ = 0;
};

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh configuration naming a fresh log folder, where report files then go.
inline std::string UseScratchLogFolder() {
  char pattern[] = "/tmp/tagref_testXXXXXX";
  std::string folder = mkdtemp(pattern);
  std::string config = folder + "/config";
  mkdir(config.c_str(), 0700);
  setenv("MORVENHALE_CONFIG", config.c_str(), 1);
  WritePrivateProfileString("Morvenhale Locations", "LogFile", folder.c_str(), "Morvenhale.ini");
  log_ForgetSettings();
  return folder;
}

typedef std::vector<unsigned char> Bytes;

inline Bytes StreamBytes(FILE* f) {
  Bytes out;
  std::fflush(f);
  std::rewind(f);
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
  return out;
}

// One block of a record as its WriteBlock writes it.
inline Bytes BlockBytes(TagRef* r, ULONG block) {
  FILE* f = std::tmpfile();
  {
    StreamProxy proxy(f);
    EXPECT_TRUE(r->WriteBlock(r, block, &proxy));
  }
  Bytes out = StreamBytes(f);
  std::fclose(f);
  return out;
}

// The record with its sub-records, framed by the record streamer.
inline Bytes Archive(TagRef* r) {
  FILE* f = std::tmpfile();
  {
    StreamProxy proxy(f);
    EXPECT_TRUE(RecordStreamWrite(r, &proxy));
  }
  Bytes out = StreamBytes(f);
  std::fclose(f);
  return out;
}

inline TagRef* Restore(const Bytes& bytes) {
  FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  TagRef* r;
  {
    StreamProxy proxy(f);
    r = RecordStreamRead(&proxy);
  }
  std::fclose(f);
  return r;
}

inline void PutWord(Bytes& b, size_t at, ULONG w) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(w >> (8 * i));
}
