#pragma once
// A small spectral data set in the store for the JCAMP-DX and SPC tests: 3 samples of 5 points,
// a class and a Y column, a missing value in X and in Y, and what a read-back tree looks like.
#include <string>
#include <vector>

#include "components/storvane/tests/store_test_support.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"

class SpectrumTest : public StoreTest {
 protected:
  STOR_VANE_ID Block(STOR_VANE_ID root, ULONG type, const std::vector<std::string>& names, ULONG rows,
                     const std::vector<float>& values) {
    STOR_VANE_ID block = Node(root, type, ""), namesNode = Node(block, 5, "");
    auto* record = new NVectorFloat(2, static_cast<ULONG>(names.size()), rows);
    float* out = reinterpret_cast<float*>(record->m_pData);
    for (size_t i = 0; i < values.size(); ++i) out[i] = values[i];
    EXPECT_EQ(sv_->PutRecord(block, record), S_OK);
    EXPECT_EQ(sv_->PutRecord(namesNode, Texts(names)), S_OK);
    return block;
  }
  static NStringChar* Texts(const std::vector<std::string>& texts) {
    auto* record = new NStringChar(1, static_cast<ULONG>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) record->Set(texts[i].c_str(), static_cast<ULONG>(i));
    return record;
  }
  // The data set with these variable names; with one sample, only the first.
  STOR_VANE_ID Table(const std::vector<std::string>& x = {"1000", "1001", "1002", "1003", "1004"},
                     ULONG rows = 3) {
    const float m = kMissingFloat;
    // Column by column: point c of sample r at c * rows + r.
    std::vector<float> all = {0.125f, -3.5f, 1.0f / 3, 2e-7f, 7.25f, 1e30f, -0.0f, m, 4.5f,
                              100.5f, 0.1f, -2.75f, 8.0f, 1.0f / 7, 3.0f};
    std::vector<float> values, klass = {1, 2, 1}, y = {0.25f, m, 3.5e-7f};
    for (size_t c = 0; c < x.size(); ++c)
      for (ULONG r = 0; r < rows; ++r) values.push_back(all[(c * 3 + r) % all.size()]);
    klass.resize(rows);
    y.resize(rows);
    STOR_VANE_ID root = Node(0, 1, "");
    Block(root, 2, x, rows, values);
    Block(root, 4, {"Type"}, rows, klass);
    Block(root, 3, {"Conc"}, rows, y);
    std::vector<std::string> samples = {"first", "second one", "third"};
    samples.resize(rows);
    EXPECT_EQ(sv_->PutRecord(Node(root, 6, ""), Texts(samples)), S_OK);
    return root;
  }
  HRESULT Write(STOR_VANE_ID root, const std::string& path, ULONG kind) {
    STOR_VANE_ID file = 0;
    HRESULT hr = sv_->CreateFile(root, path.c_str(), kind, &file);
    if (SUCCEEDED(hr)) hr = sv_->WriteFile(file, 0);
    sv_->CloseFile(file);
    return hr;
  }
  // The new data set read from path (0 when refused), the kind it was read as in kind.
  STOR_VANE_ID Read(const std::string& path, ULONG flags = 0, ULONG* kind = nullptr) {
    STOR_VANE_ID root = 0, file = 0;
    ULONG k = kSvFileRecognise;
    EXPECT_EQ(sv_->CreateNode(0, 0, &root), S_OK);
    if (FAILED(sv_->OpenFile(root, path.c_str(), flags, &k, &file))) {
      sv_->DeleteNode(root);
      return 0;
    }
    sv_->CloseFile(file);
    if (kind) *kind = k;
    return root;
  }
  ULONG Children(STOR_VANE_ID node) {
    ULONG n = 0;
    sv_->CountChildren(node, &n);
    return n;
  }
};

// What a decoded tree holds: per block its type, names and values (shortest float text, "m"
// for missing), then the sample names.
inline std::string DescribeSpectra(const DetachedNode& root) {
  std::string s;
  for (const DetachedNode& child : root.children) {
    s += "[" + std::to_string(child.type);
    if (child.record && child.record->GetType() == kTypeNVectorFloat) {
      auto* v = static_cast<NVectorFloat*>(child.record);
      for (ULONG c = 0; c < v->DimensionSize(0); ++c)
        for (ULONG r = 0; r < v->DimensionSize(1); ++r) {
          float f = v->Get(c, r);
          s += " " + (f == kMissingFloat ? std::string("m") : std::to_string(f).substr(0, 6));
        }
    }
    const DetachedNode* names = &child;
    for (const DetachedNode& g : child.children)
      if (g.type == 5) names = &g;
    if (names->record && names->record->GetType() == kTypeNStringChar) {
      auto* t = static_cast<NStringChar*>(names->record);
      s += " |";
      for (ULONG k = 0; k < t->DimensionSize(0); ++k) s += std::string(" ") + t->Ref(k);
    }
    s += "]";
  }
  return s;
}
