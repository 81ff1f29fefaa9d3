#include <gtest/gtest.h>

#include <string>

#include "ondrel/buffers/probes.h"
#include "testing/scratch_folder.h"
#include "testing/whole_file.h"
#include "velmar/data/data_type.h"
#include "velmar/errors/error_text.h"

namespace ondrel {
namespace {

TEST(DataTypeReport, WritesTheSizesAndOneLinePerNodeThroughTheAppendTrace) {
  testkit::ScratchFolder folder;
  const std::string trace = folder.File("report.txt");
  DataType* root = new DataType(DT_None, "root");
  root->AddRef();
  root->AddDataType(new DataType(DT_None, "leaf"));

  root->Report("before");  // no trace file: nothing
  SetAppendProbeFile(trace.c_str());
  root->Report("tree");
  SetAppendProbeFile(nullptr);

  // Entries are 27 bytes and the name; the table ends in a 26-byte marker; plain nodes have no
  // archive block. Nodes are numbered from 0 in depth-first order, as the packed tree numbers them.
  const std::string want = "\n\n ********* DataType Report: tree *********************************\n"
                           "this = " + err_PointerText(root) + "\n"
                           "ulTOCSize = 88\nulDataSize = 0\nulInfoSize = 20\nulZipSize = 108\n"
                           "m_ulDataTypeVersion = 0\n"
                           "\n\n         Name             Ty Ts     Sz     ID    PID C\n"
                           "-----------------------   -- -- -------- ----   ---- -\n"
                           "   root                    0 31      0      0      0 Y\n"
                           "   leaf                    0 31      0      1      0 N\n";
  // The trace is a text file: each line ends in CR LF.
  std::string lines;
  for (char c : want) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(testkit::ReadWhole(trace), lines);
  root->Release();
}

}  // namespace
}  // namespace ondrel
