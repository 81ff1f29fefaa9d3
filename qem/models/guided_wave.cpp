// The Guided Wave model file of a PLS model: for each Y a text header, a table of 17 16-bit
// section offsets and sixteen sections of single-precision floats (little-endian), computed from
// the model and the products of its linked result.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "qem/models/pls_model.h"
#include "qem/models/staged_files.h"
#include "qem/workspace/block_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/string_utils.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/svd.h"
#include "velmar/numerics/vector.h"

namespace {

// Whether the bitmap marks the k-th variable (from 0) of its span as excluded.
bool isExcluded(DataBitmap* bitmap, ULONG k) {
  // The position k counts from 0 but bits count from the bitmap's base: with base 1, k = 0 tests
  // bit 1. A position outside the bitmap counts as included.
  const ULONG at = bitmap->GetBaseIndex() + k;
  return bitmap->IsBit(at) && bitmap->TestBit(at);
}

constexpr const char* kSource = "PlsModel::WriteGuidedWaveModel";
// Sixteen sections need seventeen offsets: entry 0 is the start of the first section, and entry j
// is the end of section j and the start of the next.
constexpr ULONG kTableEntries = 17;
// Slots in the words of a Y's FBRegResults. ComputeAndSetGWProducts fills them and
// WriteGuidedWaveSingleYModel reads them back by the same numbers.
constexpr ULONG kNipalsLoadings = 18, kQLoadings = 9, kLoadingSS = 10, kScoreSS = 11, kScoreMax = 12,
                kScoreMin = 13, kLoadingOnes = 14, kYResidualVar = 15, kXResidualCal = 16, kXResidualVal = 17;

void declare(const std::string& text) {
  err_Declare(kSource, ERR_ERROR, kMsgModelText, 1, ERR_PARAM_STRING, text.c_str());
}

std::vector<float> columnOf(const Matrix* m, ULONG c) {
  std::vector<float> out;
  // A missing matrix or column gives an empty list, which WriteGWVectorAsFloats refuses, so the
  // file fails instead of getting a section that is too short.
  if (!m || c < 1 || c > m->GetCols()) return out;
  for (ULONG r = 1; r <= m->GetRows(); ++r) out.push_back(m->Get(c, r));
  return out;
}

std::vector<float> valuesOf(const Vector* v) {
  std::vector<float> out;
  for (ULONG i = 1; v && i <= v->Size(); ++i) out.push_back(v->Get(i));
  return out;
}

Matrix* columnMatrix(const std::vector<double>& values) {
  // Matrix takes columns before rows and counts from 1, so values[0] lands in column 1, row 1.
  auto* m = new Matrix(1, static_cast<ULONG>(values.size()));
  if (!m) return nullptr;
  for (ULONG r = 0; r < values.size(); ++r) m->Set(1, r + 1, static_cast<float>(values[r]));
  return m;
}

void putWord(FBRegResults* entry, ULONG w, DataType* object) {
  // The new reference is taken before the old one is released, so storing the object already in
  // the slot cannot destroy it.
  if (object) object->AddRef();
  if (entry->words[w]) entry->words[w]->Release();
  entry->words[w] = object;
}

// Sum of squares, minimum and maximum of column c (from 1).
void columnStats(const Matrix* m, ULONG c, double& ss, double& low, double& high) {
  ss = 0;
  // Row 1 is read unconditionally, so the matrix must have at least one row; the caller checks
  // this.
  low = high = m->Get(c, 1);
  for (ULONG r = 1; r <= m->GetRows(); ++r) {
    const double v = m->Get(c, r);
    ss += v * v;
    low = std::fmin(low, v);
    high = std::fmax(high, v);
  }
}

double populationVariance(const std::vector<double>& v) {
  if (v.empty()) return 0;
  double mean = 0, ss = 0;
  for (double x : v) mean += x / double(v.size());
  for (double x : v) ss += (x - mean) * (x - mean);
  // Divides by n, not n - 1: for 1 and 3 the mean is 2, the squares add up to 2 and the result is
  // 1.
  return ss / double(v.size());
}

// A Y name as one part of a file name: no folder steps, drive colons or control characters.
std::string fileNamePart(const char* name) {
  std::string part = name ? name : "";
  // "a/b:c" becomes "a_b_c" and ".." becomes "__". The cast to unsigned char keeps bytes above
  // 0x7F, negative where char is signed, from passing as control characters.
  for (char& c : part)
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  if (part == "." || part == "..") part.assign(part.size(), '_');
  return part;
}

// "base" + Y name + "." + extension, split at the last dot after the last separator.
std::string perYPath(const char* path, const std::string& yName) {
  std::vector<char> base(std::strlen(path) + 1), ext(std::strlen(path) + 1);
  FnParse(path, base.data(), ext.data());
  return std::string(base.data()) + yName + "." + ext.data();
}

// Writes sections and notes where each ends; any short write is remembered.
struct GwWriter {
  FILE* file;
  bool ok = true;
  void Bytes(const void* data, size_t size) {
    // After the first failure later writes are skipped, so a caller can chain many writes and test
    // ok once at the end.
    if (ok && std::fwrite(data, 1, size, file) != size) ok = false;
  }
  void Scalar(double value) { Vectors({static_cast<float>(value)}); }
  void Vectors(const std::vector<float>& values) {
    if (ok && !PlsModel::WriteGWVectorAsFloats(file, values)) ok = false;
  }
  // The table keeps the low 16 bits of each offset.
  uint16_t Offset() const { return static_cast<uint16_t>(std::ftell(file)); }
};

}  // namespace

bool PlsModel::WriteGWVectorAsFloats(FILE* file, const std::vector<float>& values) {
  // An empty list is an error, because a section without values would shift the meaning of the
  // offsets that follow.
  if (!file || values.empty()) return false;
  for (float f : values) {
    unsigned char b[4];
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    // Shifting out the low byte first gives the same file on any host: 1.0f has the bits
    // 0x3F800000 and is written as 00 00 80 3F.
    for (int k = 0; k < 4; ++k) b[k] = static_cast<unsigned char>(bits >> (8 * k));
    if (std::fwrite(b, 1, 4, file) != 4) return false;
  }
  return true;
}

bool PlsModel::WriteIncludedXNamesAsScalars(FILE* file) {
  MvNames* names = qemGenMainIndependentNames();
  if (!names) return false;
  names->AddRef();
  DataBitmap* excluded = GenColumnBitmap();
  if (excluded) excluded->AddRef();
  std::vector<float> values;
  const ULONG base = names->GetBaseIndex();
  for (ULONG k = 0; k < names->Size(); ++k) {
    if (excluded && isExcluded(excluded, k)) continue;
    const char* name = names->Ref(base + k);
    // Only the leading number of a name counts: "1100 nm" gives 1100, and a name without one gives
    // 0. Each included variable thus yields exactly one value.
    values.push_back(name ? static_cast<float>(std::strtod(name, nullptr)) : 0.0f);
  }
  if (excluded) excluded->Release();
  names->Release();
  return WriteGWVectorAsFloats(file, values);
}

// Derives the per-Y products from the run's results and leaves them in the words of entry i,
// counted from 0; y holds one value per sample. It must succeed before WriteGuidedWaveSingleYModel
// is called for the same Y. The size checks cover the indexes used in the loops below.
bool PlsModel::ComputeAndSetGWProducts(ULONG i, const std::vector<double>& y) {
  FBRegResults* entry = GetResults(i);
  Matrix* loadings = ResultMatrix("Loading Nipals", i);
  Matrix* scores = ResultMatrix("Scores Nipals", i);
  Matrix* fitted = ResultMatrix("PredVal", i);
  Matrix* ress = ResultMatrix("ResSumSquares", i);
  Matrix* modelResidual = GetModResVec(i);
  const ULONG k = GetComponentTotal(), n = static_cast<ULONG>(y.size());
  if (!entry || !loadings || !scores || !fitted || !ress || !modelResidual || k == 0 || n == 0 ||
      loadings->GetCols() < k || loadings->GetRows() == 0 || scores->GetCols() < k || scores->GetRows() != n ||
      fitted->GetCols() < k || fitted->GetRows() != n || ress->GetRows() < k || modelResidual->GetRows() < k)
    return false;
  // The pseudo-inverse of the n-by-k scores has k rows and n columns. Row j times y gives the
  // least-squares coefficient of y on score j, which is q for that component.
  SVD svd(scores, 0);
  Matrix* pinv = svd.GetPInv(kSvdDefaultRankTolerance);
  if (!pinv || pinv->GetCols() != n || pinv->GetRows() < k) {
    if (pinv) pinv->Shake();
    return false;
  }
  // The last three lists have k + 1 entries because entry 0 describes the model with no
  // components; with k = 3 they hold four values.
  std::vector<double> q(k), loadingSS(k), scoreSS(k), scoreMin(k), scoreMax(k), yVar(k + 1), xCal(k + 1), xVal(k + 1);
  for (ULONG j = 1; j <= k; ++j) {
    for (ULONG r = 1; r <= n; ++r) q[j - 1] += double(pinv->Get(r, j)) * y[r - 1];
    double unused = 0;
    // Only the sum of squares of the loadings is wanted, so both extremes go to one throwaway
    // variable.
    columnStats(loadings, j, loadingSS[j - 1], unused, unused);
    columnStats(scores, j, scoreSS[j - 1], scoreMin[j - 1], scoreMax[j - 1]);
  }
  pinv->Shake();
  // The number of included X elements turns a sum of squares into a mean per element: 100
  // variables and 20 samples give 2000, so a sum of 500 becomes 0.25. Zero is refused before it
  // can divide.
  const double s = double(GetXVarsIncl()) * double(GetNumSmps());
  if (s == 0) return false;
  yVar[0] = populationVariance(y);
  xCal[0] = xVal[0] = GetTotalSumOfSquares() / s;
  for (ULONG j = 1; j <= k; ++j) {
    std::vector<double> residual(n);
    // Column j of the fitted values belongs to the model with j components, so yVar[j] is the
    // variance left after j of them.
    for (ULONG r = 1; r <= n; ++r) residual[r - 1] = y[r - 1] - fitted->Get(j, r);
    yVar[j] = populationVariance(residual);
    xCal[j] = ress->Get(1, j) / s;
    xVal[j] = modelResidual->Get(1, j) / s;
  }
  const std::pair<ULONG, std::vector<double>*> products[] = {
      {kQLoadings, &q},     {kLoadingSS, &loadingSS},  {kScoreSS, &scoreSS},     {kScoreMax, &scoreMax},
      {kScoreMin, &scoreMin}, {kYResidualVar, &yVar}, {kXResidualCal, &xCal},   {kXResidualVal, &xVal}};
  for (const auto& [word, values] : products) {
    Matrix* m = columnMatrix(*values);
    if (!m) return false;
    putWord(entry, word, m);
  }
  Matrix* ones = columnMatrix(std::vector<double>(k, 1.0));
  if (!ones) return false;
  putWord(entry, kLoadingOnes, ones);
  // The run's loadings are shared through an added reference, not copied.
  putWord(entry, kNipalsLoadings, loadings);
  return true;
}

// Writes the header, an empty table and the sections in order, then goes back to fill in the
// table. Here y counts from 1 while the result entries count from 0. A present kQLoadings word is
// taken as the sign that the products have been computed.
bool PlsModel::WriteGuidedWaveSingleYModel(const char* fileName, ULONG y) {
  FBRegResults* entry = GetResults(y - 1);
  Vector* xMeans = GetMeansX();
  Vector* xNorms = GetNormsX();
  Vector* yMeans = GetMeansY();
  Vector* yNorms = GetNormsY();
  if (!fileName || !entry || !entry->words[kQLoadings] || !yMeans || !yNorms) return false;
  FILE* file = std::fopen(fileName, "wb+");
  if (!file) return false;
  const ULONG k = GetComponentTotal();
  auto word = [&](ULONG w) { return static_cast<Matrix*>(entry->words[w]); };
  GwWriter out{file};
  const char* name = GetName() ? GetName() : "";
  const std::string header = std::string("1 DF2C\r\n") + name + "\r\n";
  out.Bytes(header.data(), header.size());
  uint16_t table[kTableEntries] = {};
  // Zeros hold the table's 34 bytes, since the offsets are known only once the sections are
  // written.
  out.Bytes(table, sizeof table);
  // With the name "A" the header is 11 bytes, so the first section starts at 45. Ten included
  // variables take 40 bytes, making table[1] 85, and the single float after them makes table[2]
  // 89.
  table[0] = out.Offset();
  auto section = [&](int j) { table[j] = out.Offset(); };
  if (out.ok && !WriteIncludedXNamesAsScalars(file)) out.ok = false;
  section(1);
  // The comma operator fixes the order: the value is written first, then the offset behind it is
  // noted.
  out.Scalar(k), section(2);
  out.Scalar(GetXVarsIncl()), section(3);
  out.Scalar(1.0), section(4);
  out.Scalar(GetNumSmps()), section(5);
  out.Vectors(valuesOf(xMeans)), section(6);
  out.Scalar(yMeans->Get(y)), section(7);
  for (ULONG c = 1; c <= k; ++c) out.Vectors(columnOf(GetV(y - 1), c));
  section(8);
  for (ULONG c = 1; c <= k; ++c) out.Vectors(columnOf(word(kNipalsLoadings), c));
  section(9);
  out.Vectors(columnOf(word(kQLoadings), 1)), section(10);
  // One section holds two lists, calibration then validation, each of k + 1 values: with k = 3
  // that is 8 floats.
  out.Vectors(columnOf(word(kXResidualCal), 1)), out.Vectors(columnOf(word(kXResidualVal), 1)), section(11);
  out.Vectors(columnOf(word(kYResidualVar), 1)), section(12);
  out.Vectors(valuesOf(xNorms)), section(13);
  out.Scalar(yNorms->Get(y)), section(14);
  // The squares are made in a local copy, so the stored q values stay as they are.
  std::vector<float> qSquares = columnOf(word(kQLoadings), 1);
  for (float& v : qSquares) v *= v;
  // Six lists of k values form one section, in this order; with k = 3 it holds 18 floats.
  for (const std::vector<float>& v : {columnOf(word(kScoreSS), 1), columnOf(word(kLoadingOnes), 1),
                                      columnOf(word(kLoadingSS), 1), qSquares, columnOf(word(kScoreMin), 1),
                                      columnOf(word(kScoreMax), 1)})
    out.Vectors(v);
  section(15);
  out.Vectors({0.0f, 0.0f}), section(16);
  unsigned char packed[2 * kTableEntries];
  for (ULONG e = 0; e < kTableEntries; ++e) {
    // The low byte goes first, as in the floats: offset 0x0155 is stored as 55 01.
    packed[2 * e] = uint8_t(table[e]);
    packed[2 * e + 1] = uint8_t(table[e] >> 8);
  }
  bool ok = out.ok && std::fseek(file, long(header.size()), SEEK_SET) == 0 &&
            std::fwrite(packed, 1, sizeof packed, file) == sizeof packed;
  // fclose stands first so that the file is closed even after an earlier failure, and so that an
  // error in the final flush counts too. Only then is a failed file removed.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) std::remove(fileName);
  return ok;
}

// Checks that the model fits the format, then for each Y computes the products and writes a staged
// file. Commit is reached only when every Y has succeeded.
bool PlsModel::WriteGuidedWaveModel(const char* path) {
  if (!isAlgLinked() || !path) return false;
  if (!GetGuidedWaveFlag() || IsAnyTransformMethodUsed()) {
    // A Guided Wave model is mean-centred and cross-validated, and has no place for transforms.
    std::string text = "Model not saved.\n";
    if (GetScalingMethod() != SCALING_MEAN_CENTER) text += "\nIt is not mean-centered.";
    if (GetValidationMethod() == VALIDATING_NONE) text += "\nIt is not cross-validated.";
    if (IsAnyTransformMethodUsed()) text += "\nIt contains transforms.";
    // The flag can be off although none of the tests above finds a cause, so the message still
    // gives some reason.
    if (text == "Model not saved.\n") text += "\nReason for failure unknown.";
    declare(text);
    return false;
  }
  Matrix* ys = qemGenDependentDataAlgLinked(GetAlgResultSource());
  if (!ys) return false;
  ys->AddRef();
  const ULONG count = GetDpVarTotal();
  StagedFiles staged;
  std::vector<std::string> names;
  bool ok = ys->GetCols() >= count;
  for (ULONG i = 0; ok && i < count; ++i) {
    std::vector<double> y;
    for (ULONG r = 1; r <= ys->GetRows(); ++r) y.push_back(ys->Get(i + 1, r));
    MvName* yName = GenYVarName(i + 1);
    // A Y without a name goes by its number from 1, both in messages and in the file name.
    names.push_back(yName && yName->Text() ? yName->Text() : std::to_string(i + 1));
    if (yName) yName->Shake();
    if (!ComputeAndSetGWProducts(i, y)) {
      declare("Model not saved. The Guided Wave products of Y " + names.back() + " could not be computed.");
      ok = false;
      break;
    }
    // A single Y uses the given path unchanged. With several, "out/model.gw" and the Y name "Oct"
    // give "out/modelOct.gw".
    const std::string target = count == 1 ? std::string(path) : perYPath(path, fileNamePart(names.back().c_str()));
    const std::string temporary = staged.Stage(target);
    if (temporary.empty() || !WriteGuidedWaveSingleYModel(temporary.c_str(), i + 1)) {
      declare("Model not saved. The file for Y " + names.back() + " could not be written.");
      ok = false;
    }
  }
  ys->Release();
  size_t failed = 0;
  if (ok && !staged.Commit(&failed)) {
    // Files are staged in the same order as names are added, one for each Y, so the failed index
    // also picks the name.
    declare("Model not saved. The file for Y " + names[failed] + " could not be written.");
    ok = false;
  }
  return ok;
}
