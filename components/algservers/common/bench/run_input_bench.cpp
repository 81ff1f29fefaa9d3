/*
 * Times ReadIncludedRows against a direct indexed copy of the same values. One fixture, built on
 * first use and outside the timed loops, feeds both: the subset with its exclusion marks, and a
 * plain vector with the list of kept samples. Both report included values as items, so their rates
 * compare directly.
 */
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <cstdint>
#include <vector>

#include "components/algservers/common/run_input.h"
#include "shared/subset_tr.h"

// A server reading the included X of a 10,000-sample by 1,000-variable block with one sample in
// ten excluded, beside a plain loop that copies the same included values into a double matrix.
namespace {

constexpr ULONG kSamples = 10000;
constexpr ULONG kVars = 1000;
constexpr ULONG kEvery = 10;

struct Fixture {
  SubsetTR* subset = new SubsetTR;
  // The tag is held for the fixture's life and handed back in the destructor.
  ULONG tag = subset->Tag();
  std::vector<float> plain;  // the same values, variable after variable
  std::vector<ULONG> keep;

  Fixture() {
    auto* x = new NVectorFloat(2, kVars, kSamples);
    auto* marks = new NMark(1, 1, kSamples);
    plain.resize(size_t(kVars) * kSamples);
    uint32_t seed = 12345;
    float* data = reinterpret_cast<float*>(x->m_pData);
    for (size_t k = 0; k < plain.size(); ++k) {
      seed = seed * 1664525u + 1013904223u;
      // The top 24 bits divided by 2^24 give values from 0 up to but not including 1, which float
      // holds exactly.
      plain[k] = data[k] = static_cast<float>(seed >> 8) / 16777216.0f;
    }
    for (ULONG j = 0; j < kSamples; ++j) {
      // Samples 0, 10, 20 and so on are excluded, leaving 9,000 in keep, in ascending order.
      marks->Set(j % kEvery == 0 ? 1 : 0, j);
      if (j % kEvery) keep.push_back(j);
    }
    subset->SetDataRef(1, x);
    subset->SetDimRef(0, marks);
  }
  ~Fixture() { subset->UnTag(tag); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ReadIncludedRows(benchmark::State& state) {
  Fixture& f = fixture();
  Eigen::MatrixXd x;
  for (auto _ : state) {
    ReadIncludedRows(f.subset, x);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(f.keep.size()) * kVars);
}
BENCHMARK(BM_ReadIncludedRows)->Unit(benchmark::kMillisecond);

void BM_PlainCopyLoop(benchmark::State& state) {
  Fixture& f = fixture();
  const Eigen::Index n = static_cast<Eigen::Index>(f.keep.size());
  Eigen::MatrixXd x;
  for (auto _ : state) {
    // The size repeats, so storage is allocated in the first iteration and reused afterwards.
    x.resize(n, kVars);
    for (ULONG v = 0; v < kVars; ++v) {
      const float* row = f.plain.data() + size_t(v) * kSamples;
      double* out = x.col(v).data();
      for (Eigen::Index i = 0; i < n; ++i) out[i] = row[f.keep[i]];
    }
    benchmark::DoNotOptimize(x.data());
  }
  // 9,000 samples by 1,000 variables make 9,000,000 items per iteration.
  state.SetItemsProcessed(state.iterations() * n * kVars);
}
BENCHMARK(BM_PlainCopyLoop)->Unit(benchmark::kMillisecond);

}  // namespace
