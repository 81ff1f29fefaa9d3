/*
 * Builds one synthetic data set in memory as JCAMP-DX text, turns that text into SPC bytes by way
 * of a decoded tree and a node store, and times the two decoders on the results. Each benchmark
 * hands its bytes and its decoder to one shared loop, which decodes into a fresh tree per pass and
 * reports bytes per second. The inputs are built before the loop starts, so their cost stays
 * outside the timing.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "components/storvane/jcamp_reader.h"
#include "components/storvane/spc_reader.h"
#include "components/storvane/spc_writer.h"
#include "components/storvane/signal_table.h"

// Reading 1000 spectra of 2000 points: as a compressed (DIF, DUP) JCAMP-DX compound file and as
// the same data in an SPC multi-file, both from memory, so the figure is the readers' own.
namespace {

constexpr size_t kSamples = 1000, kPoints = 2000;

// The phase moves by 0.003 per point, so the sine term changes by at most 3 between neighbours and
// the rounded differences stay one digit long.
int valueAt(size_t r, size_t i) {
  return static_cast<int>(std::lround(1000 * std::sin(0.003 * static_cast<double>(i) + 0.01 * static_cast<double>(r)) +
                                      static_cast<double>(r % 7)));
}

// The first digit and the sign merge into one letter: -123 with the abcdefghi set gives a23, while
// 0 takes its own character.
std::string compressed(int v, const char* positive, const char* negative, char zero) {
  std::string digits = std::to_string(v < 0 ? -v : v);
  char lead = digits[0] == '0' ? zero : (v < 0 ? negative : positive)[digits[0] - '1'];
  return lead + digits.substr(1);
}

std::string jcampFile() {
  std::string out = "##TITLE=bench\n##JCAMP-DX=4.24\n##BLOCKS=" + std::to_string(kSamples) + "\n";
  for (size_t r = 0; r < kSamples; ++r) {
    out += "##TITLE=s" + std::to_string(r) + "\n##XFACTOR=1\n##YFACTOR=0.001\n##FIRSTX=1000\n##LASTX=" +
           std::to_string(1000 + kPoints - 1) + "\n##NPOINTS=" + std::to_string(kPoints) + "\n##XYDATA=(X++(Y..Y))\n";
    std::string line;
    for (size_t i = 0; i < kPoints; ++i) {
      if (line.empty()) line = std::to_string(1000 + i) + compressed(valueAt(r, i), "ABCDEFGHI", "abcdefghi", '@');
      else line += compressed(valueAt(r, i) - valueAt(r, i - 1), "JKLMNOPQR", "jklmnopqr", '%');
      // The value just written as a difference is repeated in full at the head of the next line,
      // as the check value that DIF lines carry; the bound on i avoids a last line holding nothing
      // else.
      if (line.size() > 70 && i + 1 < kPoints) {
        out += line + "\n";
        line = std::to_string(1000 + i) + compressed(valueAt(r, i), "ABCDEFGHI", "abcdefghi", '@');
      }
    }
    out += line + "\n##END=\n";
  }
  return out + "##END=\n";
}

std::vector<BYTE> spcFile(const std::string& jcamp) {
  DetachedNode tree;
  DecodeJcamp(reinterpret_cast<const BYTE*>(jcamp.data()), jcamp.size(), &tree, nullptr);
  NodeStore store;
  STOR_VANE_ID root = 0;
  store.Create(0, 0, &root);
  store.Graft(root, std::move(tree));
  std::vector<BYTE> bytes;
  EncodeSpc(store, root, bytes, nullptr);
  return bytes;
}

void readFrom(benchmark::State& state, const BYTE* data, size_t size, SpectrumDecoder decode) {
  for (auto _ : state) {
    DetachedNode tree;
    std::string reason;
    if (!decode(data, size, &tree, &reason)) state.SkipWithError(reason.c_str());
    benchmark::DoNotOptimize(tree.children.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

const std::string& jcamp() {
  static const std::string text = jcampFile();
  return text;
}

void BM_ReadCompressedJcamp(benchmark::State& state) {
  readFrom(state, reinterpret_cast<const BYTE*>(jcamp().data()), jcamp().size(), DecodeJcamp);
}
void BM_ReadSpc(benchmark::State& state) {
  static const std::vector<BYTE> bytes = spcFile(jcamp());
  readFrom(state, bytes.data(), bytes.size(), DecodeSpc);
}

}  // namespace

BENCHMARK(BM_ReadCompressedJcamp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSpc)->Unit(benchmark::kMillisecond);
