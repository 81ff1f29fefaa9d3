// The pieces every model text file is made of: vector lines, the transform, preprocessing and
// validation lines, the sample count, the inclusion bitmap, the stored transform masks and vectors,
// and the regression vector of a factor model.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "qem/models/mv_model.h"
#include "shared/transform_options_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// Digits after the point in exponent form: 1.5 is written as 1.50000e+00.
constexpr int kPrecision = 5;
constexpr float kMissing = 1e38f;

// Selected methods of the options, in order (entry 0 of the list is not used).
ULONG methodAt(const TransformOptionsTR* o, ULONG n) { return o->GetArray(n); }

std::string printed(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// Output beyond 511 characters is cut, so only short pieces go through here; text of open length,
// such as the class variable name, is joined as strings instead. The format attribute on the
// declaration lets the compiler check the arguments against the pattern.
std::string printed(const char* pattern, ...) {
  char text[512];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

std::string name(ULONG method) {
  const char* n = TransformOptionsTR::MethodName(method);
  return n ? n : "";
}

// Gives the text of the methods that need no mask or choice name, and an empty string for a method
// not listed. The enhanced flag changes only the number format: a multiplier of 1.5 gives
// "Multiplication(1.50)" in the plain form and "Multiplication(1.500000)" in the enhanced one.
std::string plainMethod(const TransformOptionsTR* o, ULONG method, bool enhanced) {
  switch (method) {
    case XFM_FirstDerivative: return printed("Derivative1(%d)", static_cast<int>(o->GetDerivative()));
    case XFM_SecondDerivative: return printed("Derivative2(%d)", static_cast<int>(o->GetDerivative()));
    case XFM_Smooth: return printed("Smoothing(%d)", static_cast<int>(o->GetSmooth()));
    case XFM_Log10: return "Log10";
    case XFM_Multiply: return printed(enhanced ? "Multiplication(%f)" : "Multiplication(%.2f)", o->GetMultiplyVal());
    case XFM_Normalize: return printed(enhanced ? "Normalize(%f)" : "Normalize(%.2f)", o->GetNormalize());
    case XFM_Subtract:
      // The enhanced form drops the value's decimals; kept so, as files already written show it.
      if (o->GetSubButton1()) return printed(enhanced ? "Subtraction(%.f)" : "Subtraction(%.2f)", o->GetSubValue());
      return printed("Subtraction(Var %d)", static_cast<int>(o->GetSubVar()));
    default: return "";
  }
}

// Puts the parameters after the method's name and hands the methods it does not list to
// plainMethod with the enhanced format. A row mask number appears only when its flag is set, since
// the number has no meaning without a mask in use.
std::string enhancedMethod(const TransformOptionsTR* o, ULONG method) {
  std::string n = name(method);
  switch (method) {
    case XFM_MSC:
      return o->GetMSCSmpMaskFlag() ? printed("%s (row mask = %u)", n.c_str(), o->GetMSCMaskSmp()) : n;
    case XFM_DivideBy: {
      ULONG c = o->GetDivChoice();
      const char* cn = TransformOptionsTR::DivChoiceName(c);
      std::string head = n + " [" + (cn ? cn : "") + "]";
      // The choices that name one variable or one sample return here, so a row mask is shown only
      // for the other choices. Variable 7 adds "(7)" after the bracketed choice name.
      if (c == DIV_ValueAtVariable) return head + printed("(%u)", o->GetDivVar());
      if (c == DIV_SampleVector) return head + printed("(%u)", o->GetDivSmp());
      return o->GetDivSmpMaskFlag() ? head + printed("(row mask = %u)", o->GetDivMaskSmp()) : head;
    }
    case XFM_BaselineCorrect: {
      ULONG c = o->GetBLChoice();
      const char* cn = TransformOptionsTR::BLChoiceName(c);
      std::string head = n + " [" + (cn ? cn : "") + "]";
      if (c == BL_SubtractSample) return head + printed("(%u)", o->GetBLSmpToSub());
      return o->GetBLSmpMaskFlag() ? head + printed("(row mask = %u)", o->GetBLMaskSmp()) : head;
    }
    case XFM_SNV: return n;
    case XFM_CalTransfer: return n + printed(" (window = %u)", o->GetCalTransferWindow());
    case XFM_Align: return n + printed(" [%u](window = %u)", o->GetAlignSmp(), o->GetAlignWindowSize());
    default: return plainMethod(o, method, true);
  }
}

// fputs answers a negative value on failure, so the one-line writers that return this result
// report a failed write.
bool put(FILE* file, const std::string& text) { return std::fputs(text.c_str(), file) >= 0; }

}  // namespace

// Elements count from 1, and a tab follows each value, the last one too. A null vector still
// writes the line end, which keeps the number of lines in the file the same.
bool MvModel::WriteEntireVector(FILE* file, Vector* v, bool asInteger) {
  for (ULONG i = 1; v && i <= v->Size(); ++i) {
    if (asInteger) std::fprintf(file, "%.0f\t", v->Get(i));
    else std::fprintf(file, "%.*e\t", kPrecision, v->Get(i));
  }
  std::fputs("\n", file);
  return true;
}

// Spreads a vector that has values only for the included columns over all X columns, putting fill
// where a column is excluded. With fill 0, four columns, the second excluded and values 5, 6, 7,
// the line holds 5, 0, 6, 7. A fill of kMissing, or no column bitmap, writes the vector as it is,
// without gaps.
bool MvModel::WriteXVector(FILE* file, Vector* v, float fill, bool asInteger) {
  DataBitmap* columns = fill == kMissing ? nullptr : GenColumnBitmap();
  if (!columns) return WriteEntireVector(file, v, asInteger);
  columns->AddRef();
  ULONG next = 1;
  for (ULONG j = 1; j <= GetXVarsTotal(); ++j) {
    bool excluded = j - 1 < columns->NumBits() && columns->TestBit(j - 1);
    // A set bit means excluded, and next moves on only for included columns. A null or too short
    // vector is made up with fill.
    float value = excluded ? fill : (v && next <= v->Size() ? v->Get(next++) : fill);
    std::fprintf(file, "%.*e\t", kPrecision, value);
  }
  columns->Release();
  std::fputs("\n", file);
  return true;
}

// A set bit prints 1 here, whereas WriteAsciiInclusionBitmap prints 0 for a set bit because its
// bitmap marks exclusions.
bool MvModel::WriteBitmapAsVector(FILE* file, DataBitmap* bitmap) {
  for (ULONG i = 0; bitmap && i < bitmap->NumBits(); ++i) std::fprintf(file, "%i\t", bitmap->TestBit(i) ? 1 : 0);
  std::fputs("\n", file);
  return true;
}

bool MvModel::WriteAsciiTransforms(FILE* file) {
  TransformOptionsTR* o = GetXFOptions();
  std::string line = "Transforms: ";
  if (!o || o->GetArrayIdx() == 0) return put(file, line + "None\n");
  // GetArrayIdx is the index of the last selected method, so the loop includes it.
  for (ULONG n = 1; n <= o->GetArrayIdx(); ++n) line += (n > 1 ? ", " : "") + plainMethod(o, methodAt(o, n), false);
  return put(file, line + "\n");
}

bool MvModel::WriteAsciiEnhancedTransforms(FILE* file) {
  TransformOptionsTR* o = GetXFOptions();
  std::string line = "Transforms: ";
  if (!o || o->GetArrayIdx() == 0) return put(file, line + "None\n");
  for (ULONG n = 1; n <= o->GetArrayIdx(); ++n) line += (n > 1 ? ", " : "") + enhancedMethod(o, methodAt(o, n));
  return put(file, line + "\n");
}

bool MvModel::WriteAsciiScaling(FILE* file) {
  // The scaling method number indexes this table, so the order must follow those numbers; 6 or
  // more leaves the name empty.
  static const char* const kNames[] = {"None", "Autoscale", "Mean-center", "Range scale", "Variance scale", "Pareto"};
  ULONG s = GetScalingMethod();
  return put(file, std::string("Preprocessing: ") + (s < 6 ? kNames[s] : "") + "\n");
}

bool MvModel::WriteAsciiValidation(FILE* file) {
  std::string line = "Validation: ";
  // Only the cross and step forms carry the leave-out number: 3 gives "Cross(3)" or "Step(3)". A
  // method not listed is written as "None".
  switch (GetValidationMethod()) {
    case VALIDATING_CROSS: line += printed("Cross(%d)", static_cast<int>(GetLeaveOutNumber())); break;
    case VALIDATING_STEP: line += printed("Step(%d)", static_cast<int>(GetLeaveOutNumber())); break;
    case VALIDATING_CLASS: line += "Class(" + std::string(GetClassVarName() ? GetClassVarName() : "") + ")"; break;
    default: line += "None";
  }
  return put(file, line + "\n");
}

bool MvModel::WriteAsciiNumSamples(FILE* file) {
  ModelBase* r = GetModelBase();
  std::fprintf(file, "Number of model samples: %i\n", r ? static_cast<int>(r->GetNumSamples()) : 0);
  return true;
}

bool MvModel::WriteAsciiInclusionBitmap(FILE* file) {
  DataBitmap* columns = GenColumnBitmap();
  if (columns) columns->AddRef();
  std::fputs("Inclusion bitmap: ", file);
  for (ULONG j = 1; j <= GetXVarsTotal(); ++j) {
    // Without a bitmap, or past its last bit, a column counts as included and prints 1.
    bool excluded = columns && j - 1 < columns->NumBits() && columns->TestBit(j - 1);
    std::fprintf(file, "%i\t", excluded ? 0 : 1);
  }
  if (columns) columns->Release();
  std::fputs("\n", file);
  return true;
}

// A stored bitmap or vector of a role, written whole; only the line end when none is stored.
namespace {

// The cast gives null for a missing object or one of the other kind, and the writers then put out
// just the line end. The reference pair lets go of an object generated for this call.
bool writeStored(MvModel* model, FILE* file, ULONG role, bool bitmap) {
  DataType* stored = model->GenEnhancedXformResults(role);
  if (stored) stored->AddRef();
  if (bitmap) model->WriteBitmapAsVector(file, dynamic_cast<DataBitmap*>(stored));
  else model->WriteEntireVector(file, dynamic_cast<Vector*>(stored), false);
  if (stored) stored->Release();
  return true;
}

}  // namespace

bool MvModel::WriteAsciiEnhancedTransformMasks(FILE* file) {
  TransformOptionsTR* o = GetXFOptions();
  for (ULONG n = 1; o && n <= o->GetArrayIdx(); ++n) {
    ULONG method = methodAt(o, n);
    // Role 0 means here that the method has no mask in use, and such a method writes neither label
    // nor line.
    ULONG role = 0;
    if (method == XFM_MSC && o->GetMSCSmpMaskFlag()) role = XFM_RES_MSCRowMask;
    else if (method == XFM_DivideBy && o->GetDivSmpMaskFlag()) role = XFM_RES_DivideByRowMask;
    else if (method == XFM_BaselineCorrect && o->GetBLSmpMaskFlag()) role = XFM_RES_BaselineRowMask;
    if (!role) continue;
    put(file, name(method) + " Mask: ");
    writeStored(this, file, role, true);
  }
  return true;
}

// Writes the vectors that the selected methods depend on, in the order of the methods. Divide-by
// and baseline correction have one only when their choice is a sample, so other choices write
// nothing.
bool MvModel::WriteAsciiEnhancedTransformOther(FILE* file) {
  TransformOptionsTR* o = GetXFOptions();
  for (ULONG n = 1; o && n <= o->GetArrayIdx(); ++n) {
    ULONG method = methodAt(o, n);
    if (method == XFM_MSC) {
      put(file, name(method) + " Ideal: ");
      writeStored(this, file, XFM_RES_MSCIdeal, false);
    } else if (method == XFM_DivideBy && o->GetDivChoice() == DIV_SampleVector) {
      const char* cn = TransformOptionsTR::DivChoiceName(o->GetDivChoice());
      put(file, name(method) + " " + (cn ? cn : "") + ": ");
      writeStored(this, file, XFM_RES_DivideBySmp, false);
    } else if (method == XFM_BaselineCorrect && o->GetBLChoice() == BL_SubtractSample) {
      const char* cn = TransformOptionsTR::BLChoiceName(o->GetBLChoice());
      put(file, name(method) + " " + (cn ? cn : "") + ": ");
      writeStored(this, file, XFM_RES_BaselineSmpToSubtract, false);
    } else if (method == XFM_Align) {
      put(file, name(method) + " Refined Anchor(s): ");
      writeStored(this, file, XFM_RES_AlignToAnchor, false);
      // The original anchors follow as a second line without a label, and only when the record
      // holds them; a reader cannot count on that line.
      if (GetModelBase()->GetTransformHelperTR(XFM_RES_AlignToAnchorOriginal))
        writeStored(this, file, XFM_RES_AlignToAnchorOriginal, false);
    }
  }
  return true;
}

bool MvModel::UsesNewTransforms() const {
  TransformOptionsTR* o = GetXFOptions();
  for (ULONG n = 1; o && n <= o->GetArrayIdx(); ++n) {
    ULONG method = methodAt(o, n);
    // The range test relies on the numeric order of the method constants: a constant placed
    // between XFM_MSC and XFM_SNV counts as new as well.
    if ((method >= XFM_MSC && method <= XFM_SNV) || method == XFM_Align || method == XFM_Whittaker) return true;
    if (method == XFM_Multiply && o->GetMultChoice() == MULT_BySample) return true;
  }
  return false;
}

// Computes the regression vectors for the leading k factors, one result column per column of uy
// and one row per row of v. k must lie within the factors all three inputs hold. The result
// carries one reference that the caller must release; null comes back for unusable input or when s
// cannot be inverted.
Matrix* MvModel::CalcRegression(ULONG k, Matrix* s, Matrix* v, Matrix* uy) {
  if (!s || !v || !uy || k == 0 || k > s->GetCols() || k > s->GetRows() || k > v->GetCols() || k > uy->GetRows())
    return nullptr;
  // The inversion runs on a new matrix made from s, not on s itself.
  Matrix* inverse = new Matrix(s);
  if (!inverse) return nullptr;
  inverse->AddRef();
  if (!inverse->Invert()) {
    inverse->Release();
    return nullptr;
  }
  ULONG rows = v->GetRows(), ys = uy->GetCols();
  Matrix* b = new Matrix(ys, rows);
  if (b) b->AddRef();
  for (ULONG y = 1; b && y <= ys; ++y) {
    // c = S^-1 UY over the leading k factors, then b = V c.
    std::vector<double> c(k, 0.0);
    // Get takes the column first, then the row, both from 1. With S = diag(2, 4), a uy column of
    // 6, 8 and k = 2, c is 3, 2; a v row of 1, 0.5 then gives b = 4. With k = 1 only the first
    // factor counts and b = 3.
    for (ULONG a = 1; a <= k; ++a)
      for (ULONG f = 1; f <= k; ++f) c[a - 1] += double(inverse->Get(f, a)) * uy->Get(y, f);
    for (ULONG r = 1; r <= rows; ++r) {
      // Summing in double and rounding once on storing keeps float rounding errors from building
      // up over the factors.
      double sum = 0;
      for (ULONG a = 1; a <= k; ++a) sum += double(v->Get(a, r)) * c[a - 1];
      b->Set(y, r, static_cast<float>(sum));
    }
  }
  inverse->Release();
  return b;
}
