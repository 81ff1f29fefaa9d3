/*
 * Exercises the connection to the data store and the loading of model files through it. A
 * recording store sits between the library and the real one, so that connects, asked kinds and
 * opened and closed handles can be read back, while realStore() prepares nodes and files and
 * checks the outcome. A test chooses its store with useRecordingStore or noDataStore before the
 * first qemSvInterface call, since the library keeps the pointer it got.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "interfaces/storvane.h"
#include "qem/library/library_functions.h"
#include "qem/tests/qem_fixture.h"
#include "velmar/com/com_access.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

class DataStoreTest : public qemtest::QemFixture {
 protected:
  ULONG newestCode() {
    ULONG code = 0;
    err_GetCode(err_IsError(), code);
    return code;
  }
  // A tree of one node written by the store itself as a file of the kind.
  std::string writeFile(ULONG kind) {
    // The kind is part of the name, so files of two kinds made in one test do not overwrite each
    // other.
    std::string path = (root_ / ("tree" + std::to_string(kind) + ".slm")).string();
    IShareData* real = realStore();
    STOR_VANE_ID node = 0, file = 0;
    EXPECT_EQ(real->CreateNode(0, 9, &node), S_OK);
    EXPECT_EQ(real->SetLabel(node, "model"), S_OK);
    EXPECT_EQ(real->CreateFile(node, path.c_str(), kind, &file), S_OK);
    EXPECT_EQ(real->WriteFile(file, 0), S_OK);
    EXPECT_EQ(real->CloseFile(file), S_OK);
    // The node goes once the file is closed, so a label found after a later load has come from the
    // file.
    real->DeleteNode(node);
    return path;
  }
};

TEST_F(DataStoreTest, ConnectsOnceUnderTheApplicationsIdentity) {
  useRecordingStore();
  IShareData* store = qemSvInterface();
  ASSERT_NE(store, nullptr);
  ASSERT_NE(this->store(), nullptr);
  EXPECT_EQ(this->store()->connects, std::vector<std::string>{"Solvarine{5.0}"});
  EXPECT_EQ(qemSvInterface(), store);
  EXPECT_EQ(this->store()->connects.size(), 1u);
  EXPECT_EQ(boxesShown(), 0u);
  EXPECT_EQ(err_IsError(), nullptr);

  qemSvExit();
  EXPECT_EQ(this->store(), nullptr) << "the library's and the process's references are gone";
  EXPECT_EQ(i_SvInterface(), nullptr);
  EXPECT_EQ(qemLibraryState().svInterface, nullptr);
  // The real store saw the disconnection: another application may now connect.
  EXPECT_EQ(realStore()->Connect("Other{1.0}"), S_OK);
}

TEST_F(DataStoreTest, AStoreAlreadyConnectedElsewhereIsNoNews) {
  useRecordingStore();
  ASSERT_EQ(realStore()->Connect("Other{1.0}"), S_OK);
  // Declared before the connection is tried, so that the test can tell clearing one error from
  // clearing them all.
  void* older = err_Declare("test", ERR_WARNING, 20000, 1, ERR_PARAM_STRING, "older");
  ASSERT_NE(qemSvInterface(), nullptr);
  EXPECT_EQ(err_IsError(), older) << "10802 was cleared; the caller's own warning stays";
  EXPECT_EQ(boxesShown(), 0u);
  err_Clear(older);
  // A repeated call must not try to connect again: the count stays at 1 and no new error appears.
  qemSvInterface();
  EXPECT_EQ(store()->connects.size(), 1u);
  EXPECT_EQ(err_IsError(), nullptr);
  EXPECT_EQ(boxesShown(), 0u);
}

TEST_F(DataStoreTest, WithoutADataStoreTheReportEndsTheProcess) {
  noDataStore();
  EXPECT_EQ(qemSvInterface(), nullptr);
  // The exit is recorded and not carried out, which lets the test go on to look at the box and the
  // log.
  EXPECT_EQ(exits(), std::vector<UINT>{static_cast<UINT>(-1)});
  EXPECT_EQ(boxesShown(), 1u);
  EXPECT_EQ(styleOf(lastBox()), 16u);
  EXPECT_EQ(lastBox().caption, qemLangStr(10011));
  EXPECT_NE(logText().find("qemProt:qemSvInterface"), std::string::npos) << logText();
  EXPECT_NE(logText().find(qemLangStr(10159)), std::string::npos) << logText();
  EXPECT_EQ(err_IsError(), nullptr) << "the report cleared what it showed";
}

TEST_F(DataStoreTest, ModelFilesLoadAndTheirHandleIsClosed) {
  useRecordingStore();
  for (ULONG kind : {kSvFileBinaryModel, kSvFileNative}) {
    std::string path = writeFile(kind);
    STOR_VANE_ID node = 0;
    ASSERT_EQ(realStore()->CreateNode(0, 8, &node), S_OK);
    EXPECT_TRUE(qemSvLoadModelFile(path.c_str(), node)) << kind;
    EXPECT_EQ(store()->askedKinds.back(), kSvFileBinaryModel) << "a binary model is what it proposes";
    ASSERT_FALSE(store()->opened.empty());
    EXPECT_EQ(store()->closed.back(), store()->opened.back());
    char label[16] = "";
    EXPECT_EQ(realStore()->GetLabel(node, sizeof label, label), S_OK);
    EXPECT_STREQ(label, "model") << "the node took the file's root";
    realStore()->DeleteNode(node);
  }
  EXPECT_EQ(err_IsError(), nullptr);
}

TEST_F(DataStoreTest, AFileOfAnotherKindIsNoModelFile) {
  useRecordingStore();
  std::string path = writeFile(kSvFileBinaryModel);
  STOR_VANE_ID node = 0;
  ASSERT_EQ(realStore()->CreateNode(0, 8, &node), S_OK);
  // Fetching the interface first makes sure there is a recording store to set reportKind on.
  ASSERT_NE(qemSvInterface(), nullptr);
  // The file was written as a binary model, but the store now reports kind 19, and the load must
  // go by what is reported.
  store()->reportKind = 19;
  EXPECT_FALSE(qemSvLoadModelFile(path.c_str(), node));
  // Equal lists mean that whatever was opened for the refused file was closed again, and nothing
  // else.
  EXPECT_EQ(store()->closed, store()->opened);
  EXPECT_NE(logText().find("Improper fttModelTag value (not fttNATIVE or fttBINMOD"), std::string::npos);
  realStore()->DeleteNode(node);
}

TEST_F(DataStoreTest, ARefusedFileLoadsNothingAndSaysWhy) {
  useRecordingStore();
  std::string bad = (root_ / "bad.slm").string();
  { std::FILE* f = std::fopen(bad.c_str(), "wb"); std::fputs("not a store file", f); std::fclose(f); }
  STOR_VANE_ID node = 0;
  ASSERT_EQ(realStore()->CreateNode(0, 8, &node), S_OK);
  // One file exists with foreign content, the other does not exist. Errors are cleared in each
  // round, so the second code cannot be left over from the first.
  for (const std::string& path : {bad, (root_ / "missing.slm").string()}) {
    EXPECT_FALSE(qemSvLoadModelFile(path.c_str(), node)) << path;
    EXPECT_EQ(newestCode(), kComponentErrorMessage) << path;
    err_ClearAll(err_IsError());
  }
  EXPECT_TRUE(store()->closed.empty());
  // Starts at 99 so that the 0 expected below must have been written by CountChildren.
  ULONG children = 99;
  EXPECT_EQ(realStore()->CountChildren(node, &children), S_OK);
  EXPECT_EQ(children, 0u);
}

}  // namespace
