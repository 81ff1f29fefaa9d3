// Writes the seed corpus of every fuzz target with the system's own writers, so each seed is a
// real file or block of its kind: corpus_writer <corpus folder>.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "components/storvane/delimited_text.h"
#include "components/storvane/jcamp_reader.h"
#include "components/storvane/jcamp_writer.h"
#include "components/storvane/spc_reader.h"
#include "components/storvane/spc_writer.h"
#include "components/storvane/store_file.h"
#include "fuzz/pref_set_support.h"
#include "qem/prefs/user_pref.h"
#include "qem/frame/frame_functions.h"
#include "qem/library/library_state.h"
#include "qem/prefs/pref_functions.h"
#include "fuzz/fuzz_support.h"
#include "grafon/windows/mv_registry.h"
#include "nudgebox/command_line.h"
#include "platform/com/variant.h"
#include "platform/kernel/ini_file.h"
#include "platform/registry/registry.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/cluster_data_set.h"
#include "qem/drivers/hca/hca_results.h"
#include "qem/drivers/mcr/cres_results.h"
#include "qem/drivers/lwr/lwr_results.h"
#include "qem/drivers/cls/cls_results.h"
#include "qem/drivers/pca/pca_results.h"
#include "qem/drivers/simca/simca_results.h"
#include "qem/drivers/als/als_results.h"
#include "qem/drivers/knn/knn_results.h"
#include "qem/drivers/xform/xform_results.h"
#include "qem/files/slv_id.h"
#include "qem/files/solvarine_io.h"
#include "qem/workspace/exclude.h"
#include "shared/alg_res_tr.h"
#include "shared/axis_info_tr.h"
#include "shared/char_buff.h"
#include "shared/model_pca.h"
#include "shared/model_fb_reg.h"
#include "shared/model_als.h"
#include "shared/model_knn.h"
#include "shared/model_simca.h"
#include "shared/model_smcr.h"
#include "shared/model_cls.h"
#include "qem/models/pls_model.h"
#include "qem/models/lwr_model.h"
#include "velmar/system/mvhl_file.h"
#include "shared/cluster_tr.h"
#include "shared/data_cert.h"
#include "shared/n_mark.h"
#include "shared/n_string.h"
#include "shared/n_vector_double.h"
#include "shared/n_vector_float.h"
#include "shared/n_vector_int.h"
#include "shared/record_streamer.h"
#include "shared/sized_array_uint.h"
#include "shared/stack_tr.h"
#include "shared/transform_options_tr.h"
#include "shared/view_data_tr.h"
#include "shared/view_flags_tr.h"
#include "shared/zoom_stack_tr.h"
#include "shared/zoom_state_tr.h"
#include "velmar/containers/buffer.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/data_type.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/scalar.h"
#include "velmar/data/score_contribution.h"
#include "velmar/data/text_string.h"
#include "velmar/data/transform_options.h"
#include "velmar/data/ulong.h"
#include "velmar/data/user_id.h"
#include "velmar/errors/data_error_buffer.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/record_conversions.h"
#include "components/algservers/pca/pca_fit.h"
#include "fuzz/pca_reload_format.h"
#include "components/algservers/knn/knn_run.h"
#include "fuzz/knn_intake_format.h"
#include "fuzz/als_intake_format.h"
#include "components/algservers/als/als_run.h"
#include "components/algservers/mcr/mcr_run.h"
#include "fuzz/mcr_intake_format.h"
#include "fuzz/cls_intake_format.h"
#include "components/algservers/cls/cls_run.h"
#include "interfaces/algservers/cls.h"
#include "components/algservers/simca/simca_numerics.h"
#include "fuzz/simca_intake_format.h"
#include "shared/model_simca.h"
#include "components/algservers/pcr/pcr_run.h"
#include "components/algservers/pls/pls_run.h"
#include "fuzz/regression_reload_format.h"
#include "fuzz/mcurve_blocks_format.h"
#include "fuzz/table_paste_support.h"
#include "interfaces/lendrow.h"
#include "ondrel/buffers/color_buffer_archive.h"
#include "ondrel/views/matrix_plot_record.h"
#include "ondrel/views/mv_event.h"
#include "ondrel/buffers/mem_buffer.h"
#include "velmar/numerics/s_vector.h"
#include "velmar/numerics/vector.h"
#include "velmar/system/mvhl_file.h"
#include "velmar/system/page_file.h"

namespace {

// Fills a corpus folder with seed inputs. The generators build small objects or trees with fixed
// values, have the library's own writers turn them into bytes, sometimes damage them or put header
// bytes in front, and pass them to seed, which writes one file under this folder, in a subfolder
// named for the target. main sets the path before the first generator runs. The generators run in
// a fixed order, because the last stages read back seeds that earlier ones wrote and turn them
// into inputs for other targets. A step that fails is reported through fuzz::Require.
std::filesystem::path corpus;

// Target and name alone make up the path, so generators that share a target must keep their names
// apart. modelFiles and pcaPredictIntake both write to pca_predict_intake, for example, with names
// beginning "refused_version_" and "accepted". The folder is created on each call, so a generator
// needs no setup of its own before its first seed.
void seed(const char* target, const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(corpus / target);
  fuzz::Require(fuzz::WriteFile((corpus / target / name).string(), bytes), "a seed is written");
}

// Copies the archive into a byte vector and gives the block back through the same object's
// FreeArchive, so callers have no raw memory to free. A null block becomes an empty vector rather
// than an error. The caller's reference on the value is left as it was, and the caller still has
// to release it.
Bytes archiveOf(DataType* value) {
  ULONG size = 0;
  unsigned char* block = value->Archive(size);
  Bytes bytes = block ? Bytes(block, block + size) : Bytes();
  if (block) value->FreeArchive(block);
  return bytes;
}

// Takes a reference on a new object and returns the pointer with its own type, so an object can be
// made and held in one expression. Each use needs a matching Release once the object has been
// archived or written.
template <class T>
T* held(T* value) {
  value->AddRef();
  return value;
}

// Elements are numbered from 1, so the four values are -0.5, 1, 2.5 and 4: one negative, one
// fraction, two whole. No reference is taken here; the caller either holds the vector or hands it
// to a parent.
Vector* filledVector() {
  auto* v = new Vector(4, 0);
  for (ULONG i = 1; i <= 4; ++i) v->Set(i, 1.5f * i - 2);
  return v;
}

// Three columns by two rows, with the column first in both the constructor and Set, and both
// counted from 1. Element (1,1) is 0.25 - 1 = -0.75 and (3,2) is 0.75 - 2 = -1.25, so swapped
// indices would show in the values.
Matrix* filledMatrix() {
  auto* m = new Matrix(3, 2);
  for (ULONG c = 1; c <= 3; ++c)
    for (ULONG r = 1; r <= 2; ++r) m->Set(c, r, 0.25f * c - r);
  return m;
}

// Eleven bits do not fill a whole number of bytes, so the archive has to carry a partly used last
// unit. Only bits 2 and 9 are set.
DataBitmap* filledBitmap() {
  auto* b = new DataBitmap(11, false, 1);
  b->SetBit(2, true);
  b->SetBit(9, true);
  return b;
}

// The empty text in the middle puts a zero-length entry between two real ones, so a reader has to
// count the entries rather than stop at the first empty one.
MvNames* filledNames() {
  auto* n = new MvNames(0, 1);
  n->Add("first");
  n->Add("");
  n->Add("third name");
  return n;
}

// The time is overwritten with a fixed text, so that field does not change from one run of the
// writer to the next. The same certificate serves as a record in the store trees and as the
// content of a UserID.
DataCert* filledCertificate() {
  auto* c = new DataCert;
  c->AuthenticationSource_Set("local");
  c->AuthenticationID_Set("id-7");
  c->LoginID_Set("bench:analyst");
  c->DateTime_Overwrite("2024-03-07 09:05:04");
  return c;
}

// The method list and the divisor choice are set on the inner record, the baseline choice on the
// outer object. The three methods include a divide and a baseline correction, so the two choices
// belong to methods that are in the list.
TransformOptions* filledTransforms() {
  auto* t = new TransformOptions;
  const ULONG methods[] = {XFM_Smooth, XFM_DivideBy, XFM_BaselineCorrect};
  t->GetTransformOptionsTR()->SetUsedMethods(3, methods);
  t->GetTransformOptionsTR()->SetDivChoice(DIV_SampleMax);
  t->SetBLChoice(BL_QuadraticFit);
  return t;
}

// Each leaf kind the packed tree's reader makes, alone under a data set and all together.
void packedTrees() {
  // Factories rather than objects, because each leaf is made twice: once to sit alone under its
  // own root and once to go into the large tree. One object is thus not given to two parents.
  std::vector<std::function<DataType*()>> leaves = {
      [] { return filledVector(); }, [] { return filledMatrix(); }, [] { return filledBitmap(); },
      [] { return new MvName("a name", 0); }, [] { return new DataValueType(2.5); },
      [] { return new DataValueType("text value"); }};
  // Zip returns a bare pointer with no length, so the size is worked out beforehand from the same
  // tree: the nodes are enumerated, and the table-of-contents size and the data size are added.
  // The tree must not change between the count and the Zip call, or the copy would take the wrong
  // number of bytes.
  auto zip = [](DataType* root) {
    ULONG counter = 0;
    List* nodes = root->EnumerateDataTypes(nullptr, counter);
    size_t size = DataType::GetTOCSize(nodes) + DataType::GetDataSize(nodes);
    DataType::FreeEnumerateDataTypes(nodes);
    unsigned char* packed = root->Zip(0);
    Bytes bytes(packed, packed + size);
    DataType::FreeZip(packed);
    return bytes;
  };
  // Only the roots are held and released in this function; inner and the leaves are handed to
  // AddDataType and not released here. inner joins the tree while still empty and is filled by the
  // loop below.
  DataType* all = held(new DataType(DT_DataSet, "all"));
  DataType* inner = new DataType(DT_DataSet, "inner");
  all->AddDataType(inner);
  // Even positions go directly under "all" and odd ones under "inner", so the vector, the bitmap
  // and the number land on the upper level and the matrix, the name and the text one level down.
  // The nested seed therefore has leaves at two depths.
  for (size_t i = 0; i < leaves.size(); ++i) {
    DataType* one = held(new DataType(DT_DataSet, "one"));
    DataType* leaf = leaves[i]();
    leaf->SetName("leaf");
    one->AddDataType(leaf);
    seed("packed_tree", "leaf_" + std::to_string(i), zip(one));
    one->Release();
    (i % 2 ? inner : all)->AddDataType(leaves[i]());
  }
  seed("packed_tree", "nested", zip(all));
  all->Release();
}

// A list of makers, so that the caller decides when each object comes into being and takes the
// reference itself. The position in the list becomes the number in the seed's name, so adding a
// kind in the middle renames the seeds after it.
std::vector<std::function<DataType*()>> typedObjects() {
  return {[] { return filledVector(); },
          [] { return filledMatrix(); },
          [] { return new TextString("a note"); },
          [] { return filledNames(); },
          [] { return filledBitmap(); },
          [] { return filledTransforms(); },
          [] { return new MvName("a name", 0); },
          [] { return new UserID(filledCertificate()); }};
}

// One scratch file serves for all the seeds. The save helper creates it anew, saves the objects in
// the order given, closes it and only then reads it back, since what is still unwritten before
// Close would be missing from the seed.
void typedObjectFiles() {
  const std::string path = fuzz::ScratchPath("seed.mvh");
  auto save = [&](const std::vector<DataType*>& objects) {
    MvhlFile file(path.c_str(), 0);
    fuzz::Require(file.Create(), "a typed-object file is made");
    for (DataType* d : objects) fuzz::Require(file.Save(d), "an object is saved");
    file.Close();
    return fuzz::ReadFile(path);
  };
  // The objects stay held after their single-object files are written, because the last file saves
  // all of them together. They are released only after that.
  std::vector<DataType*> all;
  size_t i = 0;
  for (auto& make : typedObjects()) {
    DataType* d = held(make());
    seed("typed_object_file", "object_" + std::to_string(i++), save({d}));
    all.push_back(d);
  }
  seed("typed_object_file", "all", save(all));
  for (DataType* d : all) d->Release();
}

void pageFiles() {
  const std::string path = fuzz::ScratchPath("seed.pg");
  // Stores one object of n bytes and flushes it. The content is i * 3 cut to a byte, so it wraps
  // after 85: byte 85 holds 255 and byte 86 holds 2. The page number starts at -1, and the flush
  // uses whatever PutObject has left in it.
  auto put = [](PageFile& f, ULONG n) {
    std::string bytes(n, '\0');
    for (ULONG i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 3);
    LONG page = -1;
    f.PutObject(page, bytes.data(), n);
    f.FlushObject(page);
  };
  PageFile f;
  fuzz::Require(f.Create(path.c_str()), "a page file is made");
  put(f, 40);
  // The comma operator closes the file before it is read, so the seed is the finished file. The
  // same PageFile object is then created again on the same path for the second seed.
  seed("page_file", "one_page", (f.Close(), fuzz::ReadFile(path)));
  fuzz::Require(f.Create(path.c_str()), "a page file is made");
  put(f, 300);
  // The next page index is read before the second object goes in, so it can name that object to
  // FreeObject later. The free comes after the third object is stored; freeing it earlier would
  // offer its pages to that object, and the file might end without a free list.
  LONG second = f.NextPgInx();
  put(f, 3 * PageFile::kDataBytes);
  put(f, 15 * 4);  // the columns of a 3 x 5 matrix
  f.FreeObject(second);
  f.UpdateHdr();
  seed("page_file", "chains_and_free_list", (f.Close(), fuzz::ReadFile(path)));
}

// The tree built here has a root "models" with a subtree "set" and a certificate beside it; "set"
// holds the block "X" with its two names, and a leaf with transform options. The variable leaf is
// used again and again, which works because each ID is needed only until its record is put. Both
// file kinds are written from this one tree, so they differ only in their encoding.
void storeFiles() {
  NodeStore store;
  STOR_VANE_ID root = 0, set = 0, block = 0, leaf = 0;
  store.Create(0, 8, &root);
  store.SetLabel(root, "models");
  store.Create(root, 1, &set);
  store.SetLabel(set, "set");
  store.Create(set, 2, &block);
  store.SetLabel(block, "X");
  // A block of 2 by 3 whose element (i, j) is 0.5 * i - j, so (1, 2) is -1.5. The two names put
  // under it below match the first dimension, one name for each column.
  auto* values = new NVectorFloat(2, 2, 3);
  for (ULONG i = 0; i < 2; ++i)
    for (ULONG j = 0; j < 3; ++j) values->Set(0.5f * i - j, i, j);
  store.PutRecord(block, values);
  store.Create(block, 5, &leaf);
  auto* names = new NStringChar(1, 2);
  names->Set("first", 0);
  names->Set("second", 1);
  store.PutRecord(leaf, names);
  store.Create(set, 21, &leaf);
  store.PutRecord(leaf, new TransformOptionsTR(filledTransforms()->GetTransformOptionsTR()));
  store.Create(root, 9, &leaf);
  store.PutRecord(leaf, filledCertificate());
  for (ULONG kind : {kSvFileNative, kSvFileBinaryModel}) {
    std::vector<BYTE> bytes;
    fuzz::Require(EncodeStoreFile(store, root, kind, bytes), "a store file is written");
    seed("store_file", "tree_kind_" + std::to_string(kind), Bytes(bytes.begin(), bytes.end()));
  }
}

// Binary model files of a PCA model at the record versions the reader knows.
void modelFiles() {
  for (ULONG version : {1u, 2u, 3u, 8u}) {
    ModelPCA* m = new ModelPCA("Full Data:PCA1");
    // The version is set on the record before anything is encoded, so the writer works from that
    // number. The same bytes go to two targets below: as a model file to read, and as a model for
    // prediction under a name that begins with "refused".
    m->m_uVersion = version;
    m->SetFromAlgResult(true);
    m->SetModelVersion(500);
    m->SetNumSamples(6);
    m->SetXVarsTotal(3);
    m->SetXVarsIncl(3);
    m->SetComponentTotal(2);
    m->SetScaling(2);
    m->SetOptimalFactor(2);
    m->SetProbability(0.95f);
    m->SetSourceFile("wheat.csv");
    m->SetXFOptions(new TransformOptionsTR(filledTransforms()->GetTransformOptionsTR()));
    auto* bitmap = new NMark(1, 1, 3);
    bitmap->Set(1, 2);
    m->SetColumnBitmap(bitmap);
    for (ULONG member = 0; member < kPcaMemberCount; ++member) {
      // kPcaSZero is a list of two values and the other members are 2 by 3 blocks. The fill treats
      // them apart: the list gets 0.5 and 1.5, while in a block element i goes to (i / 3, i % 3),
      // so i = 4 puts 1.0 at (1, 1).
      auto* v = member == kPcaSZero ? new NVectorFloat(1, 2) : new NVectorFloat(2, 2, 3);
      for (ULONG i = 0; i < v->NumElements(); ++i)
        v->NumDimensions() == 1 ? v->Set(0.5f + i, i) : v->Set(0.25f * i, i / 3, i % 3);
      m->SetMember(member, v);
    }
    NodeStore store;
    STOR_VANE_ID root = 0, node = 0;
    // The model files in this program share this shape: a root of type 8 with a child of type 9,
    // which is labelled and holds the model record. Later generators repeat it, some of them
    // through modelFileOf.
    store.Create(0, 0, &root);
    store.SetType(root, 8);
    store.Create(root, 3, &node);
    store.SetType(node, 9);
    store.SetLabel(node, "Full Data:PCA1");
    store.PutRecord(node, m);
    std::vector<BYTE> bytes;
    fuzz::Require(EncodeStoreFile(store, root, kSvFileBinaryModel, bytes), "a model file is written");
    seed("model_file", "pca_version_" + std::to_string(version), Bytes(bytes.begin(), bytes.end()));
    seed("pca_predict_intake", "refused_version_" + std::to_string(version), Bytes(bytes.begin(), bytes.end()));
  }
}

// A saved PCR and PLS run's arrays in the layout of the reload target: whole, with a short U,
// and with a missing X.
void regressionReloadSeed(const char* name, bool pls, const Eigen::MatrixXd* parts, int shorten, uint8_t flags) {
  // The arrays come from a run of 12 samples by 5 variables, and the first two bytes hold 10 and
  // 4, the same offsets of 2 and 1 that pcaReloadSeed computes from its model. In 0x3F six bits
  // are set, one for each of the six arrays that follow.
  Bytes input = {10, 4, uint8_t(SCALING_MEAN_CENTER), 2, 0x3F, uint8_t(pls ? 1 : 0), flags, 0};
  // parts must point to at least kArrays matrices in the order regressionReload lists them: u, s,
  // v, uy, errors, validated. Position 0 is U, the one that can be shortened.
  for (int k = 0; k < regression_reload_format::kArrays; ++k) {
    Eigen::MatrixXd part = parts[k];
    if (k == 0 && shorten) part = part.topRows(part.rows() - 1);
    regression_reload_format::PutArray(input, part);
  }
  seed("regression_reload", name, input);
}

// One shape for the results of both algorithms, so the code that writes seeds need not know which
// run it has. The two runs fill it by brace lists in the order of declaration; moving a member
// here without changing both lists would put arrays under the wrong names, and most of them have
// the same type, so the compiler would not object.
struct RegressionParts {
  Eigen::MatrixXd u, s, v, uy, errors, validated, scores, rss;
  Eigen::RowVectorXd xMeans, yMeans;
};

// Fits 12 samples by 5 variables with 3 factors and returns the parts of the first Y only. The Ys
// are computed from x, so the inputs are the same on each call. The caller picks the validation:
// the reload seeds ask for cross-validation because they store the validated array, the prediction
// seeds for none.
RegressionParts regressionRun(bool pls, VALIDATING validation) {
  const Eigen::MatrixXd x = regression_reload_format::Data(12, 5), y = regression_reload_format::Ys(x);
  std::string error;
  RegressionParts p;
  if (pls) {
    pls::PlsRun run;
    pls::Settings s{SCALING_MEAN_CENTER, 3, 0.95f, validation, 1, 0};
    fuzz::Require(pls::FitRun(x, y, Eigen::VectorXd(), s, run, error), "a PLS run");
    // r refers into the local run, so the parts are copied out before the run ends. The scores are
    // not kept by the run as such; they are formed here as u times s.
    const pls::PlsY& r = run.ys[0];
    p = {r.f.u, r.f.s, r.f.v, r.f.uy, r.errors, r.validated, r.f.u * r.f.s, r.rss, run.xOffset, run.yOffset};
  } else {
    pcr::PcrRun run;
    pcr::Settings s{SCALING_MEAN_CENTER, 3, 0.95f, validation, 1, 0};
    fuzz::Require(pcr::FitRun(x, y, Eigen::VectorXd(), s, run, error), "a PCR run");
    const pcr::PcrY& r = run.ys[0];
    p = {r.u, r.s, r.v, r.uy, r.errors, r.validated, r.u * r.s, r.rss, run.xOffset, run.yOffset};
  }
  return p;
}

void regressionReload() {
  for (bool pls : {false, true}) {
    // One run feeds all three seeds of an algorithm, so the damaged seeds differ from the whole
    // one only in the damage: the fifth argument shortens U, and the sixth is the flag byte, 1 for
    // the missing X.
    const RegressionParts p = regressionRun(pls, VALIDATING_CROSS);
    const Eigen::MatrixXd parts[] = {p.u, p.s, p.v, p.uy, p.errors, p.validated};
    const std::string kind = pls ? "pls" : "pcr";
    regressionReloadSeed((kind + "_run").c_str(), pls, parts, 0, 0);
    regressionReloadSeed((kind + "_short_u").c_str(), pls, parts, 1, 0);
    regressionReloadSeed((kind + "_missing_x").c_str(), pls, parts, 0, 1);
  }
}

// PCR and PLS model files the prediction servers accept: a run of 12 samples by 5 variables,
// 3 factors, with its first four rows as adjustment spectra.
void regressionPredictIntake() {
  for (bool pls : {false, true}) {
    const RegressionParts p = regressionRun(pls, VALIDATING_NONE);
    auto* m = new ModelFBReg("Full Data:REG1", pls ? kAlgoPLS : kAlgoPCR);
    m->SetFromAlgResult(true);
    m->SetModelVersion(500);
    m->SetNumSamples(12);
    m->SetXVarsTotal(5);
    m->SetXVarsIncl(5);
    m->SetComponentTotal(3);
    m->SetScaling(SCALING_MEAN_CENTER);
    m->SetNumYs(1);
    // Eigen addresses by (row, column) and the record by (column, row), so the sizes and the
    // indices are both swapped; the values are narrowed from double to float. A 5 by 3 loadings
    // matrix becomes a record of 3 by 5.
    auto store = [](const Eigen::MatrixXd& a) {
      auto* out = new NVectorFloat(2, ULONG(a.cols()), ULONG(a.rows()));
      for (Eigen::Index c = 0; c < a.cols(); ++c)
        for (Eigen::Index r = 0; r < a.rows(); ++r) out->Set(float(a(r, c)), ULONG(c), ULONG(r));
      return out;
    };
    auto vec = [](const Eigen::RowVectorXd& a) {
      auto* out = new NVectorFloat(1, ULONG(a.size()));
      for (Eigen::Index i = 0; i < a.size(); ++i) out->Set(float(a(i)), ULONG(i));
      return out;
    };
    m->SetMember(kFBRegXMeans, vec(p.xMeans));
    // The run is only mean-centred, so nothing was divided and the norms are ones: five for the X
    // variables and one for the single Y. The means are the offsets that the run itself worked
    // out.
    m->SetMember(kFBRegXNorms, vec(Eigen::RowVectorXd::Ones(5)));
    m->SetMember(kFBRegYMeans, vec(p.yMeans));
    m->SetMember(kFBRegYNorms, vec(Eigen::RowVectorXd::Ones(1)));
    m->SetMember(kFBRegAdjustSpectra, store(regression_reload_format::Data(12, 5).topRows(4)));
    // The per-Y records must exist before GetPerY can return one to fill. There is one, to match
    // SetNumYs(1) above.
    m->CreatePerYRecords(1);
    ModelFBRegPerY* y = m->GetPerY(0);
    y->SetMember(kPerYV, store(p.v));
    y->SetMember(kPerYS, store(p.s));
    y->SetMember(kPerYUY, store(p.uy));
    y->SetMember(kPerYScores, store(p.scores));
    y->SetMember(kPerYStdError, store(p.errors));
    y->SetMember(kPerYModelResidual, store(p.rss));
    y->SetBestComponent(2);
    NodeStore nodes;
    STOR_VANE_ID root = 0, node = 0;
    nodes.Create(0, 0, &root);
    nodes.SetType(root, 8);
    nodes.Create(root, 3, &node);
    nodes.SetType(node, 9);
    nodes.SetLabel(node, "Full Data:REG1");
    nodes.PutRecord(node, m);
    std::vector<BYTE> bytes;
    fuzz::Require(EncodeStoreFile(nodes, root, kSvFileBinaryModel, bytes), "a model file is written");
    seed("regression_predict_intake", pls ? "accepted_pls" : "accepted_pcr", Bytes(bytes.begin(), bytes.end()));
    // Only the PLS model goes on. The second file relies on the node holding m itself: its type
    // and Y names are changed after PutRecord, and the same tree is then encoded again.
    if (!pls) continue;
    // The same factors as a PLS-DA model of the class CS1.
    m->m_uModelType = kAlgoPLSDA;
    auto* names = new NStringChar(1, 1);
    names->Set("CS1", 0);
    m->SetYNames(names);
    // The vector still holds the PLS file, so it is emptied before it receives the next one.
    bytes.clear();
    fuzz::Require(EncodeStoreFile(nodes, root, kSvFileBinaryModel, bytes), "a PLS-DA model file is written");
    seed("plsda_intake", "accepted_one_class", Bytes(bytes.begin(), bytes.end()));
  }
}

// Binary model files of regression models (PLS with OSC, PLS-DA with class sizes, PCR of one Y)
// and the OSC products stream of a PLS model.
NVectorFloat* filledFloats(ULONG d0, ULONG d1, float first) {
  // Counts up in steps of 0.5, with the second index running fastest: filledFloats(2, 2, 1) holds
  // 1, 1.5, 2 and 2.5. The record has two dimensions even when d0 is 1, which is how callers ask
  // for a single column.
  auto* v = new NVectorFloat(2, d0, d1);
  for (ULONG i = 0; i < d0; ++i)
    for (ULONG j = 0; j < d1; ++j) v->Set(first + 0.5f * (i * d1 + j), i, j);
  return v;
}

// A PCA model file the prediction server accepts: 6 samples, 3 variables (one excluded by the
// column map), 2 factors with orthonormal loadings, with and without theta.
void pcaPredictIntake() {
  for (bool theta : {false, true}) {
    ModelPCA* m = new ModelPCA("Full Data:PCA1");
    m->SetFromAlgResult(true);
    m->SetModelVersion(500);
    m->SetNumSamples(6);
    m->SetXVarsTotal(3);
    m->SetXVarsIncl(2);
    m->SetComponentTotal(2);
    m->SetScaling(2);
    m->SetOptimalFactor(1);
    m->SetProbability(0.95f);
    auto* bitmap = new NMark(1, 1, 3);
    // Set takes the mark first and the position second. The marks are 0, 0, 1, so two of the three
    // variables remain, which agrees with the total of 3 and the included count of 2 and with the
    // two rows of the loadings.
    bitmap->Set(0, 0), bitmap->Set(0, 1), bitmap->Set(1, 2);
    m->SetColumnBitmap(bitmap);
    auto vec = [](std::initializer_list<float> v) {
      auto* out = new NVectorFloat(1, ULONG(v.size()));
      ULONG i = 0;
      for (float x : v) out->Set(x, i++);
      return out;
    };
    // Position i of the list goes to column i / rows and row i % rows. With 6 rows, entry 7 lands
    // in column 1, row 1. The list must hold cols * rows numbers; a shorter one leaves the rest of
    // the block unset.
    auto mat = [](ULONG cols, ULONG rows, std::initializer_list<float> v) {  // column after column
      auto* out = new NVectorFloat(2, cols, rows);
      ULONG i = 0;
      for (float x : v) out->Set(x, i / rows, i % rows), ++i;
      return out;
    };
    m->SetMember(kPcaOffset, vec({1.0f, 2.0f}));
    m->SetMember(kPcaFactor, vec({1.0f, 1.0f}));
    m->SetMember(kPcaScores, mat(2, 6, {1, -1, 2, -2, 0.5f, -0.5f, 0.1f, -0.2f, 0.3f, -0.1f, 0.2f, -0.3f}));
    // The columns are (0.6, 0.8) and (-0.8, 0.6): each has length 1, and their product is -0.48 +
    // 0.48 = 0.
    m->SetMember(kPcaV, mat(2, 2, {0.6f, 0.8f, -0.8f, 0.6f}));
    // These figures follow from the scores above. The squares of the first column add up to 1 + 1
    // + 4 + 4 + 0.25 + 0.25 = 10.5 and those of the second to 0.28; 10.5 of 10.78 is 97.4 percent,
    // the other factor adds 2.6, and the last column is the running total. Change the scores and
    // these must change too.
    m->SetMember(kPcaS, mat(3, 2, {10.5f, 0.28f, 97.4f, 2.6f, 97.4f, 100.0f}));
    m->SetMember(kPcaSZero, vec({0.2f, 0.0f}));
    // Also in step with the scores: with one factor kept, 0.28 remains, and over 6 - 1 samples
    // that is 0.056, with square 0.003 and cube 0.0002. With both factors kept nothing remains,
    // hence the zeros.
    if (theta) m->SetMember(kPcaThetaForQcrit, mat(3, 2, {0.056f, 0.0f, 0.003f, 0.0f, 0.0002f, 0.0f}));
    NodeStore store;
    STOR_VANE_ID root = 0, node = 0;
    store.Create(0, 0, &root);
    store.SetType(root, 8);
    store.Create(root, 3, &node);
    store.SetType(node, 9);
    store.SetLabel(node, "Full Data:PCA1");
    store.PutRecord(node, m);
    std::vector<BYTE> bytes;
    fuzz::Require(EncodeStoreFile(store, root, kSvFileBinaryModel, bytes), "a model file is written");
    seed("pca_predict_intake", theta ? "accepted_theta" : "accepted", Bytes(bytes.begin(), bytes.end()));
  }
}

void regressionModelFiles() {
  // Each row drives one model: its seed name, the algorithm number, the number of Ys and the
  // number of OSC components. The Y count sets the sizes of the names, the Y members and the per-Y
  // records below, so these agree by construction.
  struct Kind {
    const char* name;
    ULONG algorithm, ys, osc;
  } kinds[] = {{"pls_osc", 5, 2, 1}, {"plsda_classes", 12, 2, 0}, {"pcr_one_y", 6, 1, 0}};
  for (const Kind& k : kinds) {
    auto* m = new ModelFBReg("Full Data:REG1", k.algorithm);
    m->SetFromAlgResult(true);
    m->SetModelVersion(500);
    m->SetNumSamples(6);
    m->SetXVarsTotal(3);
    m->SetXVarsIncl(2);
    m->SetScaling(2);
    m->SetValidation(1);
    m->SetLeaveOutNumber(1);
    m->SetProbability(0.95f);
    m->SetNumOSCComponents(k.osc);
    m->SetOSCTolerance(0.001f);
    m->SetXFOptions(new TransformOptionsTR(filledTransforms()->GetTransformOptionsTR()));
    auto* bitmap = new NMark(1, 1, 3);
    bitmap->Set(1, 1);
    m->SetColumnBitmap(bitmap);
    m->CreatePerYRecords(k.ys);
    auto* names = new NStringChar(1, k.ys);
    for (ULONG i = 0; i < k.ys; ++i) names->Set(std::to_string(i + 1).c_str(), i);
    m->SetYNames(names);
    // Walks the member numbers from kFBRegXMeans to the count, so it relies on them being
    // consecutive. The X means and norms get two values, one for each included variable; the other
    // members get one for each Y.
    for (ULONG member = kFBRegXMeans; member < kFBRegMemberCount; ++member) {
      auto* v = new NVectorFloat(1, member == kFBRegXMeans || member == kFBRegXNorms ? 2 : k.ys);
      for (ULONG i = 0; i < v->NumElements(); ++i) v->Set(1.0f + i, i);
      m->SetMember(member, v);
    }
    // The sizes fit the counts set above: two factors, two included variables and six samples, so
    // the scores are 2 by 6. The OSC weights and loadings are added only where the row asks for
    // OSC components, to match SetNumOSCComponents.
    for (ULONG y = 0; y < k.ys; ++y) {
      ModelFBRegPerY* r = m->GetPerY(y);
      r->SetBestComponent(2);
      r->SetLimits(-1.0f, 3.0f);
      r->SetMember(kPerYV, filledFloats(2, 2, 1));
      r->SetMember(kPerYS, filledFloats(2, 2, 2));
      r->SetMember(kPerYUY, filledFloats(1, 2, 1));
      r->SetMember(kPerYScores, filledFloats(2, 6, 0));
      r->SetMember(kPerYStdError, filledFloats(6, 2, 0.5f));
      r->SetMember(kPerYModelResidual, filledFloats(1, 2, 4));
      if (k.osc) {
        r->SetMember(kPerYOSCWeights, filledFloats(1, 2, 0.25f));
        r->SetMember(kPerYOSCLoadings, filledFloats(1, 2, 0.75f));
      }
    }
    NodeStore store;
    STOR_VANE_ID root = 0, node = 0;
    store.Create(0, 0, &root);
    store.SetType(root, 8);
    store.Create(root, 3, &node);
    store.SetType(node, 9);
    store.SetLabel(node, "Full Data:REG1");
    store.PutRecord(node, m);
    std::vector<BYTE> bytes;
    fuzz::Require(EncodeStoreFile(store, root, kSvFileBinaryModel, bytes), "a regression model file is written");
    seed("regression_model_file", k.name, Bytes(bytes.begin(), bytes.end()));
    // The same file also goes to the prediction target, and the model with algorithm 12 to the
    // PLS-DA target as well. The k.name part keeps these apart from the "accepted" seeds that
    // regressionPredictIntake writes to both.
    seed("regression_predict_intake", k.name, Bytes(bytes.begin(), bytes.end()));
    if (k.algorithm == 12) seed("plsda_intake", k.name, Bytes(bytes.begin(), bytes.end()));
  }

  // This part writes a bare OSC stream through a PlsModel rather than a store file. The component
  // count and the result array for two Ys are set first, since SetOSCproducts below fills an entry
  // for Y 1 and Y 2.
  auto* model = new PlsModel("osc", nullptr);
  model->AddRef();
  model->SetModelVersion(500);
  model->GetRecord()->SetNumOSCComponents(1);
  model->CreateResArray(2);
  for (ULONG i = 1; i <= 2; ++i) {
    // One column for the single OSC component and three rows for the variables. The matrices are
    // held here while they are filled and handed over, and this function's references are dropped
    // straight afterwards. The weights come out as 0.5, 1, 1.5 and the loadings as -0.25, -0.5,
    // -0.75.
    Matrix* w = new Matrix(1, 3);
    Matrix* l = new Matrix(1, 3);
    w->AddRef();
    l->AddRef();
    for (ULONG r = 1; r <= 3; ++r) {
      w->Set(1, r, 0.5f * r);
      l->Set(1, r, -0.25f * r);
    }
    model->SetOSCproducts(i, w, l);
    w->Release();
    l->Release();
  }
  std::string path = fuzz::ScratchPath("osc_seed");
  auto* file = new MvhlFile(path.c_str(), 0);
  file->AddRef();
  fuzz::Require(file->Create() && model->SaveOSCproducts(file), "the OSC products are written");
  file->Close();
  file->Release();
  model->Release();
  seed("osc_products", "two_ys", fuzz::ReadFile(path));
}

// Binary model files of the classification and curve-resolution models: SIMCA of three classes
// (one without calibration-transfer spectra), KNN with and without class-fit members, ALS, MCR.
void classificationModelSeed(const char* name, ModelBase* m) {
  // Sets what the classification models have in common, so callers fill in only what belongs to
  // their kind. The record goes into a store that is local to this function, and callers do not
  // touch the model again after the call. The node's label is the same for every kind, whatever
  // name the model itself carries.
  m->SetFromAlgResult(true);
  m->SetModelVersion(500);
  m->SetNumSamples(6);
  m->SetXVarsTotal(3);
  m->SetXVarsIncl(2);
  m->SetComponentTotal(3);
  m->SetScaling(2);
  m->SetXFOptions(new TransformOptionsTR(filledTransforms()->GetTransformOptionsTR()));
  auto* bitmap = new NMark(1, 1, 3);
  bitmap->Set(1, 1);
  m->SetColumnBitmap(bitmap);
  NodeStore store;
  STOR_VANE_ID root = 0, node = 0;
  store.Create(0, 0, &root);
  store.SetType(root, 8);
  store.Create(root, 3, &node);
  store.SetType(node, 9);
  store.SetLabel(node, "Full Data:CLS1");
  store.PutRecord(node, m);
  std::vector<BYTE> bytes;
  fuzz::Require(EncodeStoreFile(store, root, kSvFileBinaryModel, bytes), "a classification model file is written");
  seed("classification_model_file", name, Bytes(bytes.begin(), bytes.end()));
}

void classificationModelFiles() {
  auto* simca = new ModelSIMCA("Full Data:SIMCA1");
  simca->SetProbThreshold(0.95f);
  simca->SetMember(kSimcaOffset, filledFloats(1, 2, 1));
  simca->SetMember(kSimcaFactor, filledFloats(1, 2, 1));
  simca->SetMember(kSimcaGPCAV, filledFloats(2, 2, 0));
  // The class table must be made before GetClass can return a class to fill. In the loop the
  // classes get the values 1 to 3, and only the first two get adjustment spectra, so one file
  // holds classes with that member and one without it.
  simca->CreateClassTable(3);
  for (ULONG i = 0; i < 3; ++i) {
    ModelSIMCAClass* c = simca->GetClass(i);
    c->SetFields(i + 1, 2, 2, 1, 3, 1.0f + i, 4.0f, 0, 2);
    c->SetMember(kSimcaClassOffset, filledFloats(1, 2, 0));
    c->SetMember(kSimcaClassFactor, filledFloats(1, 2, 1));
    c->SetMember(kSimcaClassU, filledFloats(2, 2, 0));
    c->SetMember(kSimcaClassV, filledFloats(2, 2, 1));
    c->SetMember(kSimcaClassS, filledFloats(2, 2, 1));
    c->SetMember(kSimcaClassGlobalScores, filledFloats(2, 2, 0));
    if (i < 2) c->SetMember(kSimcaClassAdjustSpectra, filledFloats(2, 1, 0));
  }
  simca->GetSubResultName(1);
  classificationModelSeed("simca_three_classes", simca);

  for (bool classFit : {true, false}) {
    auto* knn = new ModelKNN("Full Data:KNN1");
    knn->SetK(2);
    knn->SetMember(kKnnOffset, filledFloats(1, 2, 1));
    knn->SetMember(kKnnFactor, filledFloats(1, 2, 1));
    if (classFit) {
      knn->SetMember(kKnnNearDistMean, filledFloats(1, 2, 0.5f));
      knn->SetMember(kKnnNearDistStdDev, filledFloats(1, 2, 0.25f));
    }
    knn->SetMember(kKnnTrainSet, filledFloats(2, 6, 0));
    // The class list and the class table have to agree: rows 0 to 2 are class 1 and rows 3 to 5
    // class 2, and the table below gives each of the two classes its value in the first column and
    // the count 3 in the second.
    auto* indices = new NVectorFloat(2, 1, 6);
    for (ULONG r = 0; r < 6; ++r) indices->Set(r < 3 ? 1.0f : 2.0f, 0, r);
    knn->SetMember(kKnnClassIndices, indices);
    auto* info = new NVectorFloat(2, 2, 2);
    for (ULONG r = 0; r < 2; ++r) info->Set(1.0f + r, 0, r), info->Set(3.0f, 1, r);
    knn->SetMember(kKnnClassInfo, info);
    auto* order = new NVectorFloat(2, 2, 3);
    order->Set(2.0f, 0, 0), order->Set(1.0f, 0, 1), order->Set(5.0f, 1, 0);
    knn->SetMember(kKnnBestOrderMat, order);
    knn->GetSubResultName(1);
    classificationModelSeed(classFit ? "knn_class_fit" : "knn_plain", knn);
  }

  auto* als = new ModelALS("Full Data:ALS1");
  als->SetNumSources(2);
  als->SetConstraints(1, 1, 2, 0, 1);
  als->SetMember(kAlsOffset, filledFloats(1, 2, 1));
  als->SetMember(kAlsFactor, filledFloats(1, 2, 1));
  als->SetMember(kAlsProfiles, filledFloats(2, 2, 0));
  classificationModelSeed("als", als);

  auto* mcr = new ModelSMCR("Full Data:MCR1");
  // Setting 11 is the middle one of 21, counted from 1. cresResults uses the same numbers for a
  // run at the mean.
  mcr->SetBestSetting(11);
  mcr->SetNumBestSettings(21);
  mcr->SetMember(kSmcrOffset, filledFloats(1, 2, 1));
  mcr->SetMember(kSmcrFactor, filledFloats(1, 2, 1));
  mcr->SetMember(kSmcrScoreBounds, filledFloats(2, 3, 0));
  mcr->SetMember(kSmcrV, filledFloats(3, 2, 0));
  classificationModelSeed("mcr", mcr);
}

// Fills 2 by 3 elements with first + 3 * i + j, so the last is first + 5. The starting values in
// taggedRecords lean on this: 250 ends at 255, the largest unsigned char, and 4000000000 stays
// above the signed range. Starting from 1e300, the small steps vanish in a double and all six
// values are equal.
template <class V>
TagRef* filledNVector(typename V::Element first) {
  V* v = new V(2, 2, 3);
  for (ULONG i = 0; i < 2; ++i)
    for (ULONG j = 0; j < 3; ++j) v->Set(static_cast<typename V::Element>(first + 3 * i + j), i, j);
  return v;
}

// open_memstream sets the buffer and length for good only when the stream is flushed or closed, so
// both are read after fclose. The inner block ends the proxy's life while the stream is still
// open. The buffer comes from the C library and has to go back through free, not delete.
Bytes recordBytes(TagRef* record) {
  char* buffer = nullptr;
  size_t length = 0;
  std::FILE* out = open_memstream(&buffer, &length);
  {
    StreamProxy proxy(out);
    fuzz::Require(RecordStreamWrite(record, &proxy), "a record writes");
  }
  std::fclose(out);
  Bytes bytes(buffer, buffer + length);
  std::free(buffer);
  return bytes;
}

NStringChar* namesOf(const char* first) {
  auto* names = new NStringChar(1, 1);
  names->Set(first, 0);
  return names;
}

void taggedRecords() {
  std::vector<std::function<TagRef*()>> records = {
      [] { return new TagRef; },
      [] { return filledNVector<NVectorChar>(-3); },
      [] { return filledNVector<NVectorUChar>(250); },
      [] { return filledNVector<NVectorShort>(-300); },
      [] { return filledNVector<NVectorUShort>(60000); },
      [] { return filledNVector<NVectorInt>(-70000); },
      [] { return filledNVector<NVectorUInt>(4000000000u); },
      [] { return filledNVector<NVectorFloat>(0.5f); },
      [] { return filledNVector<NVectorDouble>(1e300); },
      [] {
        // Built over a parent vector instead of with sizes of its own, so the list also covers a
        // record made by that constructor.
        auto* parent = static_cast<NVectorFloat*>(filledNVector<NVectorFloat>(1.0f));
        return static_cast<TagRef*>(new NVectorFloat(parent, 2, 1, 1, 0, 1));
      },
      [] {
        // Only (0, 0) and (1, 1) of the four places are set, so the record is written with gaps
        // between its texts. The wide record below likewise has a text in the first of its two
        // places only.
        auto* s = new NStringChar(2, 2, 2);
        s->Set("one", 0, 0);
        s->Set("four", 1, 1);
        return static_cast<TagRef*>(s);
      },
      [] {
        auto* s = new NStringWChar(1, 2);
        s->Set(u"wide", 0);
        return static_cast<TagRef*>(s);
      },
      [] {
        // Mark 3 goes into the last of seven places, index 6, so both ends of the row matter when
        // it is read back.
        auto* m = new NMark(3, 1, 7);
        m->Set(3, 6);
        return static_cast<TagRef*>(m);
      },
      [] {
        auto* b = new CharBuff;
        b->Append("text", 4);
        return static_cast<TagRef*>(b);
      },
      [] { return new TransformOptionsTR(filledTransforms()->GetTransformOptionsTR()); },
      [] { return filledCertificate(); },
      [] { return new ViewDataTR; },
      [] { return new SizedArrayUInt(3); },
      [] { return new AxisInfoTR; },
      [] { return new ViewFlagsTR; },
      [] { return new StackTR; },
      [] { return new ZoomStateTR; },
      [] { return new ZoomStackTR; },
      [] {
        auto* r = new PCAResTR(true);
        r->OMFolderName_Share(namesOf("PCA"));
        return static_cast<TagRef*>(r);
      },
      [] {
        auto* r = new CalibSubResTR;
        r->YName_Share(namesOf("conc"));
        return static_cast<TagRef*>(r);
      },
      [] {
        auto* r = new CLSSubResTR;
        r->Name_Share(namesOf("one"), 260);
        return static_cast<TagRef*>(r);
      },
      [] { return new SIMResTR; },
      [] { return new ALSResTR; },
      [] {
        auto* r = new ClusterTR;
        r->InitForMerges(3);
        for (ULONG i = 0; i < 3; ++i) r->SetIndex(ClusterTR::kJoined, i, LONG(i + 2));
        return static_cast<TagRef*>(r);
      },
  };
  // Both the list position and the record's own type number go into the name, so a seed can be
  // traced to its maker. Name and bytes are taken before ShakeTag, after which the record may be
  // gone.
  for (size_t i = 0; i < records.size(); ++i) {
    TagRef* r = records[i]();
    seed("tagged_record", "record_" + std::to_string(i) + "_type_" + std::to_string(r->GetType()), recordBytes(r));
    r->ShakeTag();
  }
}

// The archive of a filled value of each kind, after the selector byte of the target's table.
void archives() {
  // The position in this list is written as the selector byte, so the order must match the
  // target's table. olderTransformForms also depends on it: it uses 16 as a fixed number for the
  // transform options, which stand at position 16 here. A new kind belongs at the end unless both
  // places are changed.
  std::vector<std::function<DataType*()>> kinds = {
      [] {
        // This buffer is indexed from 1, as its second argument says, while the two after it start
        // at 0, so the archives cover both bases.
        auto* b = new Buffer<ULONG>(3, 1, 2);
        for (INT i = 1; i <= 3; ++i) (*b)[i] = 100u * i;
        return static_cast<DataType*>(b);
      },
      [] {
        auto* b = new Buffer<float>(2, 0, 1);
        (*b)[0] = 0.5f;
        (*b)[1] = -2.0f;
        return static_cast<DataType*>(b);
      },
      [] {
        // Three characters are copied without a terminating zero, so only the stored count says
        // where the text ends.
        auto* b = new Buffer<char>(3, 0, 4);
        std::memcpy(&(*b)[0], "abc", 3);
        return static_cast<DataType*>(b);
      },
      [] { return new TextString("a note"); },
      [] { return new MvName("a name", 0); },
      [] { return filledNames(); },
      [] { return filledBitmap(); },
      [] { return filledVector(); },
      [] {
        // Elements 0 and 2 are given values and element 1 is left as the constructor made it,
        // which leaves a gap between two filled places.
        auto* s = new SVector(3, 1);
        (*s)[0] = 1.0f;
        (*s)[2] = 3.0f;
        return static_cast<DataType*>(s);
      },
      [] { return filledMatrix(); },
      [] { return new DataValueType(2.5); },
      [] {
        float v = 0.75f;
        return new Scalar(v);
      },
      [] { return new Ulong(77); },
      [] { return new ScoreContribution(5); },
      [] {
        auto* e = new DataErrorBuffer(0, 0, 1);
        e->AddError(2, 3, new TextString("a cell error"));
        return static_cast<DataType*>(e);
      },
      [] { return new DataErrorBufferList(0, 0, 1); },
      [] { return filledTransforms(); },
      [] { return new UserID(filledCertificate()); },
  };
  for (size_t i = 0; i < kinds.size(); ++i) {
    DataType* value = held(kinds[i]());
    Bytes bytes = archiveOf(value);
    bytes.insert(bytes.begin(), static_cast<uint8_t>(i));
    seed("archive_restore", "kind_" + std::to_string(i), bytes);
    value->Release();
  }
}

// The older forms of the transform settings block, made from the current one: the format word
// names the form and the tail is cut to the words it carries.
void olderTransformForms() {
  constexpr uint8_t kTransformsKind = 16;
  TransformOptions* t = held(filledTransforms());
  Bytes current = archiveOf(t);
  t->Release();
  // The current block starts with a format word and a count word, followed by the method list; two
  // words plus the list, at four bytes each, is where the tail begins. It must follow
  // kXfmListEntries, or the cuts below would fall inside the list.
  const size_t tailAt = 4 * (2 + kXfmListEntries);
  const struct {
    ULONG format, tailWords;
  } forms[] = {{32766, 8}, {32765, 19}, {32764, 21}, {32763, 22}, {32762, 22}};
  // Each form keeps the head and the list whole, cuts the tail to its own number of words and then
  // overwrites the format word. Form 32765, for example, keeps 19 words or 76 bytes of tail. 32763
  // and 32762 keep the same 22 words and differ only in the format word. The selector goes in
  // last, because the word offsets count from the start of the block.
  for (const auto& form : forms) {
    Bytes older(current.begin(), current.begin() + tailAt + 4 * form.tailWords);
    fuzz::PutWord(older, 0, form.format);
    older.insert(older.begin(), kTransformsKind);
    seed("archive_restore", "transforms_form_" + std::to_string(form.format), older);
  }
  // The oldest form: the count first, fifty method words, then the format word.
  Bytes oldest;
  // The current block has its count at byte 4 and its list from byte 8; here the count moves to
  // byte 0 and the list to byte 4. The fifty method words end at 4 + 4 * 50 = 204, where the
  // format word goes. Method places beyond kXfmListEntries are filled with zero, and the tail is
  // 32 bytes, the same eight words that form 32766 keeps above.
  fuzz::PutWord(oldest, 0, fuzz::WordAt(current.data(), current.size(), 4));
  for (ULONG i = 0; i < 50; ++i)
    fuzz::PutWord(oldest, 4 + 4 * i, i < kXfmListEntries ? fuzz::WordAt(current.data(), current.size(), 8 + 4 * i) : 0);
  fuzz::PutWord(oldest, 204, 32766);
  oldest.insert(oldest.end(), current.begin() + tailAt, current.begin() + tailAt + 32);
  oldest.insert(oldest.begin(), kTransformsKind);
  seed("archive_restore", "transforms_oldest_form", oldest);
}

// The entries go in one at a time through the profile call, so the file's layout is the one that
// call produces. They include several keys under one section, numbers kept as text, and a key
// whose value is empty.
void iniFiles() {
  const std::string path = fuzz::ScratchPath("seed.ini");
  WritePrivateProfileString("Morvenhale Locations", "LogFile", "/var/log/morvenhale", path.c_str());
  WritePrivateProfileString("Morvenhale Locations", "TerseLogFile", "terse.txt", path.c_str());
  WritePrivateProfileString("Parameters", "Kilobytes", "512", path.c_str());
  WritePrivateProfileString("Parameters", "OldLogs", "3", path.c_str());
  WritePrivateProfileString("Empty Values", "Nothing", "", path.c_str());
  seed("ini_file", "settings", fuzz::ReadFile(path));
}

// The locations section as installations write it: versions in a folder with a library, in one
// quoted with a closing backslash and holding none, in a missing folder, and another product.
void iniInstallations() {
  const std::string path = fuzz::ScratchPath("installations.ini");
  // The scratch file is removed first, so sections from an earlier run cannot stay in the seed:
  // the profile call adds to a file that is already there.
  std::remove(path.c_str());
  // The second entry reads "empty\" with its quotes as part of the value, so the backslash stands
  // right before the closing quote. The third has a trailing backslash without quotes and names
  // the same folder as the first.
  const char* const entries[][2] = {{"Solvarine 5.0", "home"},         {"Solvarine 4.5", "\"empty\\\""},
                                    {"Solvarine 6.0", "home\\"},       {"Solvarine 3.0", "missing"},
                                    {"Other Product 1.0", "home"},     {"LogFile", "/var/log/morvenhale"}};
  for (const auto& e : entries) WritePrivateProfileString("Morvenhale Locations", e[0], e[1], path.c_str());
  WritePrivateProfileString("Solvarine", "Active Pref", "", path.c_str());
  seed("ini_installations", "locations", fuzz::ReadFile(path));
}

void registryFiles() {
  platform::RegistryReload();
  HKEY key = 0;
  RegCreateKey(HKEY_CURRENT_USER, "Software\\Morvenhale\\Views", &key);
  const DWORD number = 42;
  RegSetValueEx(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  // A null name sets the key's default value. The length 13 is the twelve characters of the text
  // plus its terminating zero, which REG_SZ data include.
  RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("default text"), 13);
  // The bytes include a zero, a percent sign, a tab, a line feed and values of 127 and above,
  // which a text file cannot all hold as they are; the seed thus shows how the registry file
  // writes them.
  const BYTE binary[] = {0, 1, '%', 0x7F, '\t', '\n', 200};
  RegSetValueEx(key, "Layout", 0, REG_BINARY, binary, sizeof binary);
  RegCloseKey(key);
  RegSetValue(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-000000000001}\\InprocServer32", REG_SZ,
              "/opt/lib/component.so", 0);
  seed("registry_file", "keys_and_values", fuzz::ReadFile(platform::RegistryFilePath()));
}

// Puts the byte that chooses the target's branch in front of the text. registryChunks uses 0 for a
// raw blob, 1 for stored chunks and 2 for the hex form. The text may contain zeros, since it is
// copied by its length.
Bytes withSelector(uint8_t selector, const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.insert(bytes.begin(), selector);
  return bytes;
}

// The values of a chunked blob as the registry keeps them, joined by line feeds.
std::string storedChunks(const BYTE* blob, ULONG size) {
  // The registry file is deleted and the registry loaded again before the blob is stored. Without
  // this, a shorter blob could be followed by higher-numbered chunks left from a longer one, and
  // the loop below would read those too.
  std::remove(platform::RegistryFilePath().c_str());
  platform::RegistryReload();
  MvRegistry registry("Software\\Fuzz", 1);
  registry.SetBuffer("section", "entry", blob, size);
  HKEY sub = 0;
  RegOpenKey(HKEY_CURRENT_USER, "Software\\Fuzz\\section\\entry", &sub);
  std::string joined;
  // The chunks are values named "0", "1" and so on, read in order until a query does not succeed.
  // Any failure ends the loop, so a gap in the numbering cuts the result short. The returned
  // length counts the terminating zero, which is dropped; a length of 0 gives an empty chunk.
  for (DWORD k = 0;; ++k) {
    char value[512] = "";
    DWORD length = sizeof value;
    if (RegQueryValueEx(sub, std::to_string(k).c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(value), &length) !=
        ERROR_SUCCESS)
      break;
    if (k) joined += '\n';
    joined += std::string(value, length ? length - 1 : 0);
  }
  RegCloseKey(sub);
  return joined;
}

void registryChunks() {
  const std::string text = "a printable settings text of some length, " + std::string(300, 'x');
  BYTE binary[300];
  // 37 is odd, so i * 37 cut to a byte passes through all 256 values before it repeats: the 300
  // bytes contain every byte value, zero included. Only the first 40 go into the raw seed, while
  // all 300 are stored as chunks.
  for (size_t i = 0; i < sizeof binary; ++i) binary[i] = static_cast<BYTE>(i * 37);
  seed("registry_chunks", "blob_text", withSelector(0, text));
  seed("registry_chunks", "blob_binary", withSelector(0, std::string(binary, binary + 40)));
  seed("registry_chunks", "chunks_text",
       withSelector(1, storedChunks(reinterpret_cast<const BYTE*>(text.c_str()), static_cast<ULONG>(text.size() + 1))));
  seed("registry_chunks", "chunks_binary", withSelector(1, storedChunks(binary, sizeof binary)));
  seed("registry_chunks", "hex_form", withSelector(2, registry_text::Encode(binary, 16).text));
}

void commandLines() {
  // JoinArguments is told there are four arguments, so each row must have exactly four. The second
  // row has an argument with quotation marks of its own, and the spaced list below has arguments
  // with blanks in them, where joining has to keep one argument from being read as two.
  const char* const lines[][4] = {
      {"nudgebox", "/tSaved", "/mThe project was saved.", "/w3000"},
      {"nudgebox", "-T", "\"spaced title\"", "-w-1"},
  };
  const char* const spaced[] = {"nudgebox", "/mtwo words", "/t", "/w 12x"};
  int i = 0;
  for (const auto& argv : lines) {
    std::string line = nudgebox::JoinArguments(4, argv);
    seed("command_line", "line_" + std::to_string(i++), Bytes(line.begin(), line.end()));
  }
  std::string line = nudgebox::JoinArguments(4, spaced);
  seed("command_line", "line_spaced", Bytes(line.begin(), line.end()));
}

// Buffer files as the typed buffer writes them: a number and a text, a matrix and a vector,
// every scalar kind, and an empty buffer.
void bufferFiles() {
  // The buffers write their own files and bypass seed, so the folder has to be created here before
  // the first write.
  std::filesystem::create_directories(corpus / "buffer_file");
  auto write = [](const char* name, const ondrel::MemBuffer& b) {
    fuzz::Require(b.WriteBufferToFile((corpus / "buffer_file" / name).string().c_str()), "a seed is written");
  };
  ondrel::MemBuffer pair;
  pair.Add(0.1);
  pair.Add("trace");
  pair.Add("");
  write("double_and_texts", pair);
  // Element (c, r) is 10 * c + r, so 23 is column 2, row 3 and the order in which the buffer
  // writes the matrix can be read off the values.
  Matrix m(2, 3);
  for (ULONG c = 1; c <= 2; ++c)
    for (ULONG r = 1; r <= 3; ++r) m.Set(c, r, static_cast<float>(c * 10 + r));
  Vector v(3, 0);
  v.Set(2, -1.5f);
  const unsigned char block[5] = {0, 1, 2, 0xFE, 0xFF};
  ondrel::MemBuffer arrays;
  arrays.Add(m);
  arrays.Add(v);
  arrays.AddBuffer(block, sizeof block);
  write("matrix_vector_block", arrays);
  ondrel::MemBuffer scalars;
  // The type of each argument picks the Add overload and with it what gets written. The casts and
  // the suffixes f, u, L and UL therefore matter: dropping one would store another kind of scalar,
  // even where the number stays the same.
  scalars.Add(static_cast<unsigned char>(0xAB));
  scalars.Add(true);
  scalars.Add(2.5f);
  scalars.Add(-1.0e300);
  scalars.Add(-7);
  scalars.Add(7u);
  scalars.Add(-70000L);
  scalars.Add(70000UL);
  write("scalars", scalars);
  write("empty", ondrel::MemBuffer(0, 0));
}

// Exclusion-set bitmap archives as a project file holds them, after the two count bytes.
void exclusionBitmaps() {
  struct Seed {
    const char* name;
    ULONG cols, rows;
    bool withBitmaps;
  };
  // The column and row counts go in front as one byte each, so they must stay below 256; 200 is
  // the largest here. Bits are counted from 1, so setting bit s.cols marks the very last column,
  // and row 2 exists in each of the three sizes.
  for (const Seed& s : {Seed{"none", 10, 5, false}, Seed{"both", 10, 5, true}, Seed{"wide", 200, 3, true}}) {
    DataBitmap* rows = s.withBitmaps ? new DataBitmap(s.rows, false, 1) : nullptr;
    DataBitmap* cols = s.withBitmaps ? new DataBitmap(s.cols, false, 1) : nullptr;
    if (rows) rows->SetBit(2, true);
    if (cols) cols->SetBit(s.cols, true);
    Exclude set("seed", 0, rows, cols);
    ULONG size = 0;
    unsigned char* block = set.ArchiveBMs(size);
    // The set without bitmaps has null pointers for both, and a block is expected for it all the
    // same, so "none" is a real archive and not just the two counts.
    fuzz::Require(block != nullptr, "bitmaps archive");
    Bytes bytes{static_cast<uint8_t>(s.cols), static_cast<uint8_t>(s.rows)};
    bytes.insert(bytes.end(), block, block + size);
    i_free(block);
    seed("exclude_bitmaps", s.name, bytes);
  }
}

// Result and cluster archives, each after the byte that picks its object.
void resultArchives() {
  auto* pca = new PCAResTR;
  auto* sub = new CALIBRes(false);
  sub->GetAlgResTR()->SetYIndex(2);
  auto* set = new PLSRes(false);
  set->OMFolderName_Share(new MvName("PLS", 0));
  auto* tree = new ClusterDataSet(3);
  for (ULONG i = 0; i < 3; ++i) tree->IdxHigh_Set(i, LONG(i + 3));
  // The order is the selector: the loop writes position i in front of archive i, so 0 is the
  // BaseRes, 1 the calibration result, 2 the PLS set and 3 the cluster data. Reordering the array
  // would send the archives to the wrong readers.
  DataType* values[] = {new BaseRes(pca), sub, set, tree};
  for (uint8_t i = 0; i < 4; ++i) {
    DataType* value = held(values[i]);
    Bytes bytes = archiveOf(value);
    bytes.insert(bytes.begin(), i);
    seed("result_archives", "object_" + std::to_string(i), bytes);
    value->Release();
  }
  // This seed is laid out by hand rather than archived by an object. Its first byte is the same
  // selector 0 as the BaseRes above.
  Bytes v1 = {0, 17, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c', 'd', 0};
  seed("result_archives", "object_0_version_1", v1);
}

// HCA result archives as the result writes them: the samples and the variables, a long folder name.
void hcaResults() {
  struct Seed {
    const char* name;
    const char* folder;
    LONG linkage;
    bool samples;
  };
  for (const Seed& s : {Seed{"samples", "HCA", 2, true}, Seed{"variables", "HCA on a longer folder name", 6, false}}) {
    // The linkage and the samples flag are set on the record inside the result and the folder name
    // on the result itself; archiveOf then takes both in one block. The two seeds differ in all
    // three, so they also differ in length.
    auto* res = held(new HCARes);
    res->GetAlgResTR()->SetClusterMethod(s.linkage);
    res->GetAlgResTR()->SetSmpVectors(s.samples);
    res->OMFolderName_Share(new MvName(s.folder, 0));
    seed("hca_result", s.name, archiveOf(res));
    res->Release();
  }
}

// ALS result archives as the result writes them: a run with its constraints, a prediction.
void alsResults() {
  for (bool prediction : {false, true}) {
    // The constructor flag and the folder name are all that separates the two seeds; the settings
    // below are the same for both, so a difference in how they are read comes from one of those
    // two.
    auto* res = held(new ALSRes(prediction));
    ALSResTR* r = res->GetAlgResTR();
    r->SetComponents(4);
    r->SetThingySetting(2);
    r->SetNonNegativityOfAmounts(1);
    r->SetClosureChoice(CLOSURE_AMOUNTS);
    r->SetIterations(17);
    r->SetTolerance(0.1f);
    res->OMFolderName_Share(new MvName(prediction ? "ALS prediction" : "ALS", 0));
    seed("als_result", prediction ? "prediction" : "run", archiveOf(res));
    res->Release();
  }
}

// Transform results with the folder name "XFORM" and with none (no name bytes at all).
void xformResults() {
  for (const char* folder : {"XFORM", ""}) {
    XFormAlgRes* res = held(new XFormAlgRes);
    if (folder[0]) res->OMFolderName_Share(new MvName(folder, 0));
    seed("xform_alg_res", folder[0] ? "folder_xform" : "no_folder", archiveOf(res));
    res->Release();
  }
}

// PCA result archives: a run with every field set, a prediction, and the older version-2 form.
void pcaResults() {
  for (bool prediction : {false, true}) {
    PCARes* res = held(new PCARes(prediction));
    PCAResTR* r = res->GetPCAResTR();
    r->SetComponents(prediction ? 3 : 7);
    r->SetRotationType(prediction ? ROTATING_NONE : ROTATING_WEIGHTED);
    r->SetRotateNum(4);
    r->SetValidation(VALIDATING_CROSS);
    r->SetLeaveOut(2);
    r->SetQthreshFlag(!prediction);
    r->SetThingySetting(2);
    res->SetAdjustInfoFlag(true);
    res->OMFolderName_Share(new MvName(prediction ? "PCA Predict" : "PCA", 0));
    Bytes block = archiveOf(res);
    seed("pca_res", prediction ? "prediction" : "run", block);
    // The older form is made by patching the run's archive: byte 43 is the low byte of the version
    // word, and the other three are taken to be zero already. The size test makes sure the whole
    // word, bytes 43 to 46, is there. The offset is fixed, so it has to move if the archive gains
    // or loses anything ahead of that word.
    if (!prediction && block.size() > 47) {
      block[43] = 2;  // the version word of the older form
      seed("pca_res", "version_2", block);
    }
    res->Release();
  }
}

// SIMCA result sets (global scope with calibration transfer; local without) and a class result.
void simcaResults() {
  for (bool global : {true, false}) {
    // The record is reached through the set, so one loop body serves both scopes. Scope and
    // calibration transfer change together; the other settings stay the same.
    auto* set = held(new SIMSETRes);
    SIMResTR* r = set->GetAlgResTR();
    r->SetScope(global ? SCOPE_GLOBAL : SCOPE_LOCAL);
    r->SetCalibTransfer(global ? 1 : 0);
    r->SetNumClasses(3);
    r->SetComponents(5);
    r->SetClassVarIndex(1);
    r->SetScaling(SCALING_AUTOSCALE);
    r->SetProbThreshold(0.95f);
    set->OMFolderName_Share(new MvName("SIMCA", 0));
    seed("simca_result", global ? "set_global" : "set_local", archiveOf(set));
    set->Release();
  }
  auto* cls = held(new SIMRes);
  SIMSubResTR* c = cls->GetAlgResTR();
  c->SetClassIndex(2);
  c->SetClassValue(3);
  c->SetClassSize(71);
  c->SetThingySetting(3);
  c->SetClassStat(910.0);
  seed("simca_result", "class", archiveOf(cls));
  cls->Release();
}

}  // namespace

// Set files written by the preference layer itself: an empty set and one with an entry of each type.
void preferenceSets() {
  const std::string folder = fuzz::PrefSetFolder();
  auto* p = new UserPref;
  p->AddRef();
  // The empty set has to be written before the first setter is called, because the same object is
  // then filled and written again under a second name. CreatePrefs puts the file in the folder
  // that PrefSetFolder returned, with the extension .prf.
  fuzz::Require(p->CreatePrefs("empty"), "an empty set is written");
  seed("user_pref", "empty_set", fuzz::ReadFile(folder + "/empty.prf"));
  p->SetPrefBool("S", "bool", true);
  p->SetPrefColRef("S", "colour", 0x00123456);
  auto* seq = new NVectorUInt(1, 3);
  for (ULONG i = 0; i < 3; ++i) seq->Set(16512 + i, i);
  p->SetPrefColSeq("Colors", "Color Sequence", seq);
  auto* paths = new NStringChar(1, 2);
  paths->Set("/data/a.slv", 0);
  paths->Set("/data/b.csv", 1);
  // Two paths with two numbers each: element (i / 2, i % 2) holds i + 1, so the block reads 1, 2
  // for the first index and 3, 4 for the second.
  auto* types = new NVectorUInt(2, 2, 2);
  for (ULONG i = 0; i < 4; ++i) types->Set(i + 1, i / 2, i % 2);
  p->SetPrefFileList("MRU List", "MRUs", paths, types);
  p->SetPrefFloat("S", "float", "0.25/-1/1");
  p->SetPrefFont("S", "font", "0, 0, 255, -11, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 49, Courier New");
  p->SetPrefInt("S", "int", "-7/-20/0");
  p->SetPrefStr("S", "string", "hello");
  p->SetPrefUInt("Charts", "MaxNumPlotsShownAfterRun", "0/0/20");
  // The first field is the structure's own length, as Windows requires: three 4-byte fields, two
  // points of 8 bytes and a rectangle of 16 make 44.
  WINDOWPLACEMENT place{44, 0, 1, {1, 2}, {3, 4}, {10, 20, 300, 200}};
  p->SetPrefWinPlace("Windows", "Main", &place);
  p->GenPrefXForms("S", "xforms");
  fuzz::Require(p->CreatePrefs("every_type"), "a set of every type is written");
  seed("user_pref", "every_type", fuzz::ReadFile(folder + "/every_type.prf"));
  p->Release();
}

// Sets holding what the help setup and colour sequence dialogs store, through the library's own
// setters on its active set: folders written the Linux way and the Windows way.
void helpSettings() {
  fuzz::PrefSetFolder();
  auto* p = new UserPref;
  p->AddRef();
  // The setters below work on the library's active set and take no set as an argument, so p is put
  // in its place for the time being and the former pointer is kept to be restored.
  UserPref* before = qemLibraryState().prefs;
  qemLibraryState().prefs = p;
  struct Setting {
    const char *name, *help, *folder, *reader;
    ULONG colours;
  } settings[] = {{"linux", "/opt/solvarine/HELP", "/usr/bin/", "evince", 3},
                  {"windows", "c:\\Solvarine\\HELP\\", "c:\\Program Files\\Reader", "Reader.EXE", 7}};
  for (const Setting& s : settings) {
    SetHelpPath(s.help);
    SetBrowserPath(s.folder);
    SetBrowserName(s.reader);
    auto* seq = new NVectorUInt(1, s.colours);
    // The sequence is tagged while it is handed over and filled in, so it cannot disappear while
    // this function still uses it; UnTag returns the same tag afterwards. The colours are
    // multiples of 0x102030: the second is 0x204060.
    ULONG tag = seq->Tag();
    for (ULONG i = 0; i < s.colours; ++i) seq->Set(0x102030u * (i + 1), i);
    qemCSSetTranslate(seq);
    seq->UnTag(tag);
    // The order counts: qemCSSave first puts the colours into the active set, which is p, and only
    // then is p written to its file. The && also keeps a set without its colours from being
    // written. Both rounds use the same p, so the second overwrites the entries of the first.
    fuzz::Require(qemCSSave() && p->CreatePrefs(s.name), "a help set is written");
    seed("help_settings", s.name, fuzz::ReadFile(fuzz::PrefSetFolder() + "/" + s.name + ".prf"));
  }
  // The former set is active again before p is released, so the library is not left pointing at an
  // object that may be gone.
  qemLibraryState().prefs = before;
  qemCSDestroy();
  p->Release();
}

// The contract tests' trees in the layout the server-intake target assembles (marks k under the
// subset node as type 20 + k), and arrays of each kind a server is handed.
NVectorFloat* countingBlock(ULONG vars, ULONG samples) {
  // The value is 10 * v + j, so 23 stands for variable 2, sample 3. This reads clearly as long as
  // there are at most ten samples; serverIntakeTree uses five.
  auto* b = new NVectorFloat(2, vars, samples);
  for (ULONG v = 0; v < vars; ++v)
    for (ULONG j = 0; j < samples; ++j) b->Set(static_cast<float>(10 * v + j), v, j);
  return b;
}

// All places are set to 0 first and the excluded ones then to 1, so no mark depends on what a new
// record contains. Positions count from 0 and must be below size.
NMark* exclusionMarks(ULONG size, std::initializer_list<ULONG> excluded) {
  auto* m = new NMark(1, 1, size);
  for (ULONG i = 0; i < size; ++i) m->Set(0, i);
  for (ULONG i : excluded) m->Set(1, i);
  return m;
}

// The three data blocks share five samples, so sampleMarks must have five places; the second list
// of marks has four, one for each variable of the first block, and excludes the third. The marks
// are put into the tree, and the caller does not use them again. The mode byte stands in front of
// the encoded file.
void serverIntakeTree(const char* name, NMark* sampleMarks, BYTE mode) {
  NodeStore store;
  STOR_VANE_ID root = 0, node = 0, subset = 0;
  store.Create(0, 3, &root);
  store.SetType(root, 1);
  const ULONG types[] = {2, 4, 3};
  NVectorFloat* blocks[] = {countingBlock(4, 5), countingBlock(1, 5), countingBlock(2, 5)};
  for (int k = 0; k < 3; ++k) {
    store.Create(root, 3, &node);
    store.SetType(node, types[k]);
    store.PutRecord(node, blocks[k]);
  }
  store.Create(root, 3, &subset);
  store.SetType(subset, 7);
  NMark* marks[] = {sampleMarks, exclusionMarks(4, {2})};
  for (ULONG k = 0; k < 2; ++k) {
    store.Create(subset, 3, &node);
    store.SetType(node, 20 + k);
    store.PutRecord(node, marks[k]);
  }
  store.Create(subset, 3, &node);
  store.SetType(node, 11);
  store.PutRecord(node, new TransformOptionsTR(filledTransforms()->GetTransformOptionsTR()));
  std::vector<BYTE> bytes;
  fuzz::Require(EncodeStoreFile(store, root, kSvFileNative, bytes), "a run tree is written");
  Bytes input(1, mode);
  input.insert(input.end(), bytes.begin(), bytes.end());
  seed("server_intake", name, input);
}

// The header is a zero byte, the type number in two bytes, the number of dimensions, then columns
// and rows in four bytes each, low byte first: 3 rows become 3, 0, 0, 0. The payload length is a
// separate argument, so a seed can promise more than it holds.
void serverIntakeArray(const char* name, uint16_t vt, uint8_t dims, uint32_t cols, uint32_t rows, size_t values) {
  Bytes input = {0, static_cast<uint8_t>(vt), static_cast<uint8_t>(vt >> 8), dims};
  for (uint32_t w : {cols, rows})
    for (int i = 0; i < 4; ++i) input.push_back(static_cast<uint8_t>(w >> (8 * i)));
  // The payload is written as 4-byte floats 1, 2, 3 and so on, whatever the header's type says.
  // The seed that declares doubles therefore carries 12 bytes for its three values.
  for (size_t k = 0; k < values; ++k) {
    const float f = static_cast<float>(k + 1);
    const auto* b = reinterpret_cast<const uint8_t*>(&f);
    input.insert(input.end(), b, b + 4);
  }
  seed("server_intake", name, input);
}

void serverIntake() {
  serverIntakeTree("tree_options_node", exclusionMarks(5, {1}), 1);
  // All five samples are excluded here, so the tree is well formed but leaves nothing to work on.
  serverIntakeTree("tree_no_sample", exclusionMarks(5, {0, 1, 2, 3, 4}), 3);
  serverIntakeArray("array_3x2", VT_R4, 1, 2, 3, 6);
  // Two columns by four rows call for eight values, and only six follow.
  serverIntakeArray("array_short", VT_R4, 1, 2, 4, 6);
  serverIntakeArray("array_doubles", VT_R8, 1, 2, 3, 3);
  serverIntakeArray("array_two_dims", VT_R4, 2, 2, 3, 6);
}

// A saved PCA run's arrays, as a result keeps them, in the layout of the reload target; then the
// same with the theta and loadings left out, with a short scores array, and with a missing X.
void pcaReloadSeed(const char* name, uint8_t mask, const pca::PcaModel& model, int shorten, uint8_t flags) {
  // The sample count is stored less 2 and the variable count less 1, so a run of 12 by 5 gives 10
  // and 4. The mask is written into the header and also decides below which arrays follow, so the
  // two cannot disagree.
  Bytes input = {uint8_t(pca::Samples(model) - 2), uint8_t(pca::Variables(model) - 1), uint8_t(model.settings.scaling), 2, mask,
                 uint8_t(model.factors), flags, 0};
  // The order gives the mask bits: bit 0 the eigenvalues, 1 the loadings, 2 the scores, 3 the
  // first error column, 4 the offset, 5 the factor and 6 theta. Offset and factor are rows in the
  // model and are turned into columns here.
  const Eigen::MatrixXd parts[] = {model.eigenvalues, model.loadings, model.scores, model.error.col(0),
                                   model.offset.transpose(), model.factor.transpose(), model.theta};
  for (int k = 0; k < pca_reload_format::kArrays; ++k) {
    if (!(mask & (1 << k))) continue;
    Eigen::MatrixXd part = parts[k];
    if (k == 2 && shorten) part = part.topRows(part.rows() - 1);
    pca_reload_format::PutArray(input, part);
  }
  seed("pca_reload", name, input);
}

void pcaReload() {
  pca::Settings s;
  s.scaling = SCALING_AUTOSCALE;
  s.factors = 3;
  s.qThreshold = true;
  pca::PcaModel model;
  std::string error;
  fuzz::Require(pca::FitPca(pca_reload_format::Data(12, 5), s, Eigen::VectorXd(), model, error), "a PCA run");
  // 0x7F asks for all seven arrays. 0x3D clears bits 1 and 6, the loadings and theta, and 0x3F
  // clears only theta. The four seeds share one fitted model.
  pcaReloadSeed("run_with_theta", 0x7F, model, 0, 0);
  pcaReloadSeed("run_without_theta_or_loadings", 0x3D, model, 0, 0);
  pcaReloadSeed("run_short_scores", 0x3F, model, 1, 0);
  pcaReloadSeed("run_missing_x", 0x3F, model, 0, 1);
}

// rows by cols as a (cols, rows) record, as the models keep their matrices.
NVectorFloat* eigenFloats(const Eigen::MatrixXd& x) {
  // Record (c, r) takes matrix element (r, c), narrowed to float. A 12 by 4 training set becomes a
  // record of 4 by 12, and a single column of classes one of 1 by 12.
  auto* b = new NVectorFloat(2, ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index c = 0; c < x.cols(); ++c)
    for (Eigen::Index r = 0; r < x.rows(); ++r) b->Set(float(x(r, c)), ULONG(c), ULONG(r));
  return b;
}

// A model file (kind 4) of one model record under a node of type 9 with the label.
Bytes modelFileOf(TagRef* model, const char* label) {
  // The record goes into a store that lives only in this call, and the callers hand over a new
  // model and do not use it afterwards. Only the encoded bytes come back.
  NodeStore store;
  STOR_VANE_ID root = 0, node = 0;
  store.Create(0, 0, &root);
  store.SetType(root, 8);
  store.Create(root, 3, &node);
  store.SetType(node, 9);
  store.SetLabel(node, label);
  store.PutRecord(node, model);
  std::vector<BYTE> bytes;
  fuzz::Require(EncodeStoreFile(store, root, kSvFileBinaryModel, bytes), "a model file is written");
  return Bytes(bytes.begin(), bytes.end());
}

// A KNN run of 12 samples by 4 variables (kmax 5) as its reload and as a model: the whole
// arrays, the votes cut short, and the model with a class outside its table; a result archive;
// and the run as a model file, predicted plainly and with an additive adjustment.
void knnIntake() {
  const Eigen::MatrixXd x = knn_intake_format::Data(12, 4);
  knn::KnnRun run;
  std::string error;
  // The offsets are zeros and the factors ones, so the scaled data are the same as the data, and
  // the run's training set can later be stored as plain x.
  Eigen::MatrixXd scaled = x;
  fuzz::Require(knn::FitRun(x, scaled, Eigen::RowVectorXd::Zero(4), Eigen::RowVectorXd::Ones(4),
                            knn_intake_format::Classes(12), 0, 5, run, error), "a KNN run");
  Eigen::MatrixXd info(run.table.Size(), 2);
  info << run.table.values, run.table.counts;
  // Writes the header and five arrays; 0x1F has one bit for each of them. The third array depends
  // on the mode: the votes for a reload (0) and the training data for a model (1). The first two
  // bytes are 12 - 2 samples and 4 - 1 variables.
  auto write = [&](const char* name, uint8_t mode, const Eigen::MatrixXd& third, const Eigen::MatrixXd& classes) {
    Bytes input = {10, 3, 0, 5, uint8_t(run.table.Size()), 3, 0x1F, mode};
    const Eigen::MatrixXd parts[] = {classes, info, third, run.offset.transpose(), run.factor.transpose()};
    for (const Eigen::MatrixXd& part : parts) knn_intake_format::PutArray(input, part);
    seed("knn_intake", name, input);
  };
  write("reload_whole", 0, run.votes, run.classes);
  write("reload_short_votes", 0, run.votes.topRows(11), run.classes);
  write("model_whole", 1, x, run.classes);
  // The changed class goes into a copy, because run.classes is used again for the model file
  // further down.
  Eigen::MatrixXd odd = run.classes;
  odd(4) = 9;
  write("model_class_outside_table", 1, x, odd);

  auto* res = held(new KNNRes);
  KNNResTR* r = res->GetAlgResTR();
  r->SetNumClasses(3), r->SetComponents(5), r->SetThingySetting(3), r->SetScaling(SCALING_AUTOSCALE);
  r->SetClassVarIndex(1), r->SetCalibTransfer(true);
  res->OMFolderName_Share(new MvName("KNN", 0));
  // The last header byte is the mode, as in write above: 2 announces a result archive instead of
  // arrays, and 3, further down, a whole model file.
  Bytes archive = {10, 3, 0, 5, 3, 3, 0, 2};
  const Bytes block = archiveOf(res);
  archive.insert(archive.end(), block.begin(), block.end());
  seed("knn_intake", "result_archive", archive);
  res->Release();

  // The run as a model file, with the first two samples of each class kept for an adjustment.
  auto* model = new ModelKNN("Full Data:KNN1");
  model->SetFromAlgResult(true);
  model->SetModelVersion(500);
  model->SetNumSamples(12);
  model->SetXVarsTotal(4);
  model->SetXVarsIncl(4);
  model->SetK(3);
  model->SetMember(kKnnOffset, eigenFloats(run.offset.transpose()));
  model->SetMember(kKnnFactor, eigenFloats(run.factor.transpose()));
  model->SetMember(kKnnTrainSet, eigenFloats(x));
  model->SetMember(kKnnClassIndices, eigenFloats(run.classes));
  model->SetMember(kKnnClassInfo, eigenFloats(info));
  Eigen::MatrixXd order(2, 3);
  order << 1, 2, 3, 4, 5, 6;
  model->SetMember(kKnnBestOrderMat, eigenFloats(order));
  const Bytes file = modelFileOf(model, "Full Data:KNN1");
  // The two seeds carry the same file; only the third header byte differs, 0 for plain prediction
  // and 1 for the adjusted one.
  for (uint8_t type : {0, 1}) {
    Bytes input = {10, 3, type, 2, 0, 3, 0, 3};
    input.insert(input.end(), file.begin(), file.end());
    seed("knn_intake", type ? "model_file_adjusted" : "model_file", input);
  }
}

// A SIMCA run of 12 samples by 4 variables (F = 3) as its reload: the whole arrays, the
// projection left to be computed again, U cut short, and global scope.
simca::Run simcaIntakeRun(SCOPE scope) {
  // The data and classes are fixed, so calls with the same scope fit the same input. Callers can
  // fit again for each seed instead of passing a run around.
  simca::Settings settings{SCALING_AUTOSCALE, 3, 0.95f, scope};
  simca::Run run;
  std::string error;
  fuzz::Require(simca::FitSimca(simca_intake_format::Data(12, 4), simca_intake_format::Classes(12), settings, run,
                                error), "a SIMCA run");
  return run;
}

void simcaReload() {
  auto write = [](const char* name, SCOPE scope, uint8_t mask, bool shortU) {
    const simca::Run run = simcaIntakeRun(scope);
    Bytes input = {12 - 3, 4 - 1, SCALING_AUTOSCALE, 3 - 1, uint8_t(scope), mask, uint8_t(run.classes[0].optimal), 8};
    const Eigen::MatrixXd projection[] = {run.global.offset.transpose(), run.global.factor.transpose(),
                                          run.global.loadings};
    // Bits 0 to 2 stand for offset, factor and loadings. Mask 7 writes all three, and mask 0
    // writes none, so the class arrays then follow the header directly.
    for (int a = 0; a < simca_intake_format::kProjectionArrays; ++a)
      if (mask & (1 << a)) simca_intake_format::PutArray(input, projection[a]);
    for (const simca::ClassModel& c : run.classes) {
      // Both sides of the choice have to be of one type, hence the explicit MatrixXd around the
      // cut block. U is shortened in each class, by its last row. The singular values are a list
      // in the run and are written as a square diagonal matrix.
      const Eigen::MatrixXd u = shortU ? Eigen::MatrixXd(c.u.topRows(c.u.rows() - 1)) : c.u;
      const Eigen::MatrixXd parts[] = {u, Eigen::MatrixXd(c.s.asDiagonal()), c.v, c.offset.transpose(),
                                       c.factor.transpose()};
      for (const Eigen::MatrixXd& part : parts) simca_intake_format::PutArray(input, part);
    }
    seed("simca_reload", name, input);
  };
  write("whole_local", SCOPE_LOCAL, 7, false);
  write("whole_global", SCOPE_GLOBAL, 7, false);
  write("projection_computed", SCOPE_LOCAL, 0, false);
  write("short_u", SCOPE_LOCAL, 7, true);
}

// The same run as a SIMCA model file of 5 X variables, the fourth excluded by the column map:
// the whole model, one with adjustment spectra, and one whose U is cut short.
NVectorFloat* simcaRecord(const Eigen::MatrixXd& x) {
  // Swaps rows and columns on the way in, so a class's U of samples by factors is stored as
  // factors by samples. A row such as the class offset, 1 by 4, becomes a record of 4 by 1.
  auto* v = new NVectorFloat(2, ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index c = 0; c < x.cols(); ++c)
    for (Eigen::Index r = 0; r < x.rows(); ++r) v->Set(float(x(r, c)), ULONG(c), ULONG(r));
  return v;
}

void simcaPredictIntake() {
  for (int kind = 0; kind < 3; ++kind) {
    const simca::Run run = simcaIntakeRun(SCOPE_LOCAL);
    auto* m = new ModelSIMCA("Full Data:SIMCA1");
    m->SetFromAlgResult(true);
    m->SetModelVersion(500);
    m->SetXVarsTotal(5);
    m->SetXVarsIncl(4);
    m->SetScaling(SCALING_AUTOSCALE);
    m->SetProbThreshold(0.95f);
    auto* bitmap = new NMark(1, 1, 5);
    // The marks read 0, 0, 0, 1, 0: four of the five variables stay, which matches the included
    // count and the four variables of the run.
    for (ULONG v = 0; v < 5; ++v) bitmap->Set(v == 3 ? 1 : 0, v);
    m->SetColumnBitmap(bitmap);
    m->CreateClassTable(3);
    for (ULONG c = 0; c < 3; ++c) {
      const simca::ClassModel& k = run.classes[c];
      m->GetClass(c)->SetFields(c + 1, 4, ULONG(k.Size()), k.optimal, 3, float(k.value), float(k.variance), 0,
                                SCALING_AUTOSCALE);
      // Only the second class is damaged, so the first passes as whole before the reader meets the
      // short U. SetFields has already stored the true class size, which U no longer matches.
      const Eigen::MatrixXd u = kind == 2 && c == 1 ? Eigen::MatrixXd(k.u.topRows(k.u.rows() - 1)) : k.u;
      m->SetClassSVD(c, simcaRecord(u), simcaRecord(k.v), simcaRecord(Eigen::MatrixXd(k.s.asDiagonal())));
      m->SetClassMember(c, kSimcaClassOffset, simcaRecord(k.offset));
      m->SetClassMember(c, kSimcaClassFactor, simcaRecord(k.factor));
      if (kind == 1) {
        // Two training rows of this class serve as its adjustment spectra, taken from the
        // transformed data the run was fitted on. Each class must therefore have at least two
        // members.
        Eigen::MatrixXd rows(2, 4);
        rows << run.transformed.row(k.members[0]), run.transformed.row(k.members[1]);
        m->SetClassMember(c, kSimcaClassAdjustSpectra, simcaRecord(rows));
      }
    }
    NodeStore store;
    STOR_VANE_ID root = 0, node = 0;
    store.Create(0, 0, &root);
    store.SetType(root, 8);
    store.Create(root, 3, &node);
    store.SetType(node, 9);
    store.SetLabel(node, "Full Data:SIMCA1");
    store.PutRecord(node, m);
    std::vector<BYTE> bytes;
    fuzz::Require(EncodeStoreFile(store, root, kSvFileBinaryModel, bytes), "a model file is written");
    const char* names[] = {"accepted", "accepted_signals", "refused_short_u"};
    seed("simca_predict_intake", names[kind], Bytes(bytes.begin(), bytes.end()));
  }
}

// A three-source ALS run of the target's data with its arrays as the reload takes them, the same
// without the pure picks and padded pair, with a short offset and with a missing X; the first
// also carries the run's model parts for a prediction. Then the run's model files.
void alsIntakeSeed(const char* name, uint8_t mask, const als::AlsRun& run, bool shortOffset, uint8_t missing,
                   bool model) {
  // n and m are the run's samples and variables; the header stores them less 2 and less 1. The
  // last byte is 0 when no model follows and otherwise has its high bit set along with the bits
  // for the model's parts.
  const Eigen::Index n = run.x.rows(), m = run.x.cols();
  Bytes input = {uint8_t(n - 2), uint8_t(m - 1), uint8_t(run.settings.maxSources), 2, mask, 0x07, missing,
                 uint8_t(model ? 0x80 | 0x07 | 0x08 : 0)};
  Eigen::MatrixXd picks(Eigen::Index(run.picks.size()), 1);
  // The run counts its picks from 0 and the stored array from 1, so pick 0 is written as 1.
  for (size_t k = 0; k < run.picks.size(); ++k) picks(Eigen::Index(k), 0) = double(run.picks[k] + 1);
  Eigen::MatrixXd profiles = Eigen::MatrixXd::Zero(m, run.settings.maxSources), amounts = Eigen::MatrixXd::Zero(n, run.settings.maxSources);
  // solutions[1] is the solution with two sources. It fills the first two columns of arrays as
  // wide as maxSources, and the third column stays zero. The run must therefore allow at least two
  // sources and have that solution.
  profiles.leftCols(2) = run.solutions[1]->profiles;
  amounts.leftCols(2) = run.solutions[1]->amounts;
  Eigen::MatrixXd offset = run.offset.transpose();
  // eval makes a separate copy before the assignment; without it the matrix would be resized while
  // the block still reads from it.
  if (shortOffset) offset = offset.topRows(m - 1).eval();
  const Eigen::MatrixXd parts[] = {offset, run.factor.transpose(), picks, profiles, amounts};
  for (int k = 0; k < als_intake_format::kReloadArrays; ++k)
    if (mask & (1 << k)) als_intake_format::PutArray(input, parts[k]);
  if (model) {
    // The model part takes the two-source profiles without padding and the full offset, even if
    // the reload's offset was cut short.
    als_intake_format::PutArray(input, run.solutions[1]->profiles);
    als_intake_format::PutArray(input, run.offset.transpose());
    als_intake_format::PutArray(input, run.factor.transpose());
  }
  seed("als_intake", name, input);
}

void alsIntake() {
  als::RunSettings settings;
  settings.maxSources = 3;
  settings.constraints.nonNegAmounts = settings.constraints.nonNegProfiles = true;
  settings.stop = {20, 0.1};
  const Eigen::MatrixXd x = als_intake_format::Data(12, 5);
  als::AlsRun run;
  std::string error;
  fuzz::Require(als::FitAls(x, Eigen::RowVectorXd::Zero(5), Eigen::RowVectorXd::Ones(5), settings, run, error),
                "an ALS run");
  alsIntakeSeed("run_with_model", 0x1F, run, false, 0, true);
  alsIntakeSeed("run_without_picks_or_padded", 0x03, run, false, 0, false);
  alsIntakeSeed("run_short_offset", 0x1F, run, true, 0, false);
  alsIntakeSeed("run_missing_x", 0x1F, run, false, 1, false);
  // The run at 2 as a model file, with non-negative amounts and with closed ones.
  for (LONG closure : {0, 1}) {
    auto* model = new ModelALS("Full Data:ALS1");
    model->SetFromAlgResult(true);
    model->SetModelVersion(500);
    model->SetXVarsTotal(5);
    model->SetNumSources(2);
    model->SetConstraints(0, 1, closure, 0, 1);
    auto* offset = new NVectorFloat(1, 5);
    auto* factor = new NVectorFloat(1, 5);
    // Zero offsets and unit factors, the same as the run was fitted with, so the stored profiles
    // need no rescaling.
    for (ULONG v = 0; v < 5; ++v) offset->Set(0.0f, v), factor->Set(1.0f, v);
    model->SetMember(kAlsOffset, offset);
    model->SetMember(kAlsFactor, factor);
    model->SetMember(kAlsProfiles, eigenFloats(run.solutions[1]->profiles));
    // The seventh byte is where alsIntakeSeed puts its missing flag; here it is 2, and a whole
    // model file follows the header instead of arrays. 10 and 4 again stand for 12 samples and 5
    // variables.
    Bytes input = {10, 4, 3, 2, 0, 0x07, 2, 0};
    const Bytes file = modelFileOf(model, "Full Data:ALS1");
    input.insert(input.end(), file.begin(), file.end());
    seed("als_intake", closure ? "model_file_closed" : "model_file", input);
  }
}

// MCR result archives as the result writes them: a run at the mean, a prediction at the outer
// bound on a longer folder name.
void cresResults() {
  struct Seed {
    const char* name;
    const char* folder;
    bool prediction;
    BYTE chosen;
  };
  for (const Seed& s : {Seed{"run", "MCR", false, 11}, Seed{"prediction", "MCR on a longer folder name", true, 21}}) {
    auto* res = held(new CRESRes(s.prediction));
    res->GetAlgResTR()->SetComponents(2);
    res->GetAlgResTR()->SetOptimalSolution(21);
    res->GetAlgResTR()->SetThingySetting(s.chosen);
    res->OMFolderName_Share(new MvName(s.folder, 0));
    seed("cres_result", s.name, archiveOf(res));
    res->Release();
  }
}

// CLS seeds behind their reader byte: the set archive of three Ys at "Quadratic" as the tests
// write it, a Y result's archive, and a model file holding a CLS model of three pures.
Bytes withReader(BYTE reader, const Bytes& bytes) {
  // The reader byte is 0 for the set archive, 1 for a Y result and 2 for a model file.
  // modelSetFiles relies on these numbers when it picks the model files out of this target's
  // seeds.
  Bytes out;
  out.reserve(bytes.size() + 1);
  out.push_back(reader);
  for (BYTE b : bytes) out.push_back(b);
  return out;
}

void clsResults() {
  auto* set = held(new CLSSETRes(false));
  set->GetResTR()->SetComponents(3);
  set->GetResTR()->SetValidation(VALIDATING(1));
  set->GetResTR()->SetLeaveOut(2);
  set->GetResTR()->SetProbThreshold(0.95f);
  set->GetResTR()->SetThingySetting(3);
  set->GetResTR()->SetCalibTransfer(true);
  set->OMFolderName_Share(new MvName("CLS", 0));
  seed("cls_result", "set", withReader(0, archiveOf(set)));
  set->Release();
  auto* y = held(new CLSRes(false));
  // The index and the folder name "2" agree, as the name is the Y's number written as text.
  y->GetResTR()->SetIndex(2);
  y->OMFolderName_Share(new MvName("2", 0));
  seed("cls_result", "y_result", withReader(1, archiveOf(y)));
  y->Release();

  auto* m = new ModelCLS("Full Data:CLS1");
  m->SetFromAlgResult(true);
  m->SetNumPures(3);
  m->SetBaseline(1);
  m->SetTotalVariance(2.5f);
  m->SetProbThreshold(0.95f);
  m->SetNumSamples(12);
  m->SetXVarsTotal(4);
  m->SetXVarsIncl(4);
  // The sizes follow the counts above: 4 variables and 3 pures, so the pure spectra are 4 by 3,
  // the covariance is 3 by 3, and the means and names have three entries, "conc 1" to "conc 3".
  m->SetMember(kClsKhat, filledFloats(4, 3, 0.25f));
  m->SetMember(kClsConcLimits, filledFloats(3, 2, 0.1f));
  m->SetMember(kClsModelResidual, filledFloats(4, 5, 0.5f));
  auto* means = new NVectorFloat(1, 3);
  for (ULONG i = 0; i < 3; ++i) means->Set(0.5f + 0.1f * i, i);
  m->SetMember(kClsYMeans, means);
  m->SetMember(kClsYCovariance, filledFloats(3, 3, 1.0f));
  auto* names = new NStringChar(1, 3);
  for (ULONG i = 0; i < 3; ++i) names->Set(("conc " + std::to_string(i + 1)).c_str(), i);
  m->SetMember(kClsYNames, names);
  NodeStore store;
  STOR_VANE_ID root = 0, node = 0;
  store.Create(0, 0, &root);
  store.SetType(root, 8);
  store.Create(root, 3, &node);
  store.SetType(node, 9);
  store.SetLabel(node, "Full Data:CLS1");
  store.PutRecord(node, m);
  std::vector<BYTE> bytes;
  fuzz::Require(EncodeStoreFile(store, root, kSvFileBinaryModel, bytes), "a CLS model file is written");
  seed("cls_result", "model_file", withReader(2, Bytes(bytes.begin(), bytes.end())));
}

// An MCR run of 10 samples by 12 variables as its reload and as a model: the whole arrays,
// the bounds cut short, and a chosen position beyond the band.
void mcrIntake() {
  const Eigen::MatrixXd x = mcr_intake_format::Data(10, 12);
  mcr::McrRun run;
  std::string error;
  fuzz::Require(mcr::FitRun(x, Eigen::RowVectorXd::Zero(12), Eigen::RowVectorXd::Ones(12), run, error), "an MCR run");
  const mcr::Resolution& r = run.resolution;
  // Writes a header and eight arrays, for which 0xFF has eight bits. The position and the bounds
  // are arguments, so each refused seed differs from the whole one in a single place. 8 and 10 are
  // the 10 samples and 12 variables, each less 2.
  auto reload = [&](const char* name, uint8_t position, const Eigen::MatrixXd& bounds) {
    Bytes input = {8, 10, position, 0xFF, 0};
    const Eigen::MatrixXd parts[] = {run.offset.transpose(), run.factor.transpose(), r.eigenvalues, r.loadings,
                                     r.scores, r.nLoadings, r.nScores, bounds};
    for (const Eigen::MatrixXd& part : parts) mcr_intake_format::PutArray(input, part);
    seed("mcr_intake", name, input);
  };
  reload("reload_whole", 5, r.bounds);
  reload("reload_short_bounds", 5, r.bounds.topRows(3));
  reload("reload_position_22", 22, r.bounds);
  // A model needs only four of the arrays, hence 0x0F, and the last byte 1 marks it as a model
  // where the reload has 0.
  Bytes model = {8, 10, 11, 0x0F, 1};
  const Eigen::MatrixXd parts[] = {run.offset.transpose(), run.factor.transpose(), r.bounds, r.nLoadings};
  for (const Eigen::MatrixXd& part : parts) mcr_intake_format::PutArray(model, part);
  seed("mcr_intake", "model_whole", model);
}

// A validated CLS run of 12 samples by 10 variables as its reload and as a model: the whole
// arrays, the residual cut short, and a baseline beyond the five.
void clsIntake() {
  Eigen::MatrixXd x, c;
  cls_intake_format::Data(12, 10, x, c);
  cls::ClsRun run;
  std::string error;
  // Cross-validation leaving out one sample at a time. The reload stores validated predictions and
  // residuals, which a run without validation would not have.
  const cls::RunValidation loo{VALIDATING_CROSS, 1, Eigen::VectorXd()};
  fuzz::Require(cls::FitRun(x, c, cls_intake_format::Positions(10), 0.95f, loo, run, error), "a CLS run");
  // Asks the run for one of its results at a given baseline and returns it as a matrix. The reload
  // arrays are fetched this way, so they have the form in which the run itself hands them out.
  auto answer = [&](unsigned which, unsigned baseline) {
    Eigen::MatrixXd out;
    cls::RunResult(run, which, 0, baseline, out, error);
    return out;
  };
  auto reload = [&](const char* name, uint8_t baseline, const Eigen::MatrixXd& residual) {
    Bytes input = {8, 7, baseline, 0xFF, 0};
    cls_intake_format::PutArray(input, answer(CLS_RES_PURES, 0));
    cls_intake_format::PutArray(input, residual);
    // All five prediction arrays come before the five residual arrays, so two loops are needed; a
    // single loop would interleave them. With the pures and the model residual that makes twelve
    // arrays.
    for (unsigned d = 1; d <= 5; ++d) cls_intake_format::PutArray(input, answer(CLS_RES_VAL_PREDICTIONS, d));
    for (unsigned d = 1; d <= 5; ++d) cls_intake_format::PutArray(input, answer(CLS_RES_VAL_X_RESIDUALS, d));
    seed("cls_intake", name, input);
  };
  const Eigen::MatrixXd residual = answer(CLS_RES_MODEL_RESIDUAL, 0);
  reload("reload_whole", 2, residual);
  reload("reload_short_residual", 2, residual.topRows(3));
  reload("reload_baseline_6", 6, residual);
  Bytes model = {8, 7, 2, 0x0F, 1};
  cls_intake_format::PutArray(model, answer(CLS_RES_PURES, 0));
  cls_intake_format::PutArray(model, residual);
  cls_intake_format::PutArray(model, run.fit.yMeans.transpose());
  cls_intake_format::PutArray(model, run.fit.yCovariance);
  seed("cls_intake", "model_whole", model);
}

// Data sets as the data-store merge tests build them: blocks of floats and of doubles, wide and
// plain names, a child the merge prunes, a block only one set has, and the refused forms.
void svMergeSets() {
  // Each row switches parts of the tree on or off. The type belongs to the top node: 1 in three of
  // them and 7 in the one that is not a data set. The other flags choose float or double, narrow
  // or wide names, and the optional children.
  struct Set {
    const char* name;
    ULONG type;
    bool doubles, wide, yBlock, names, extra;
  } sets[] = {
      {"floats_with_y", 1, false, false, true, true, false},
      {"doubles_wide_names_extra_child", 1, true, true, false, true, true},
      {"no_sample_names", 1, false, false, false, false, false},
      {"not_a_data_set", 7, false, false, false, true, false},
  };
  for (const Set& s : sets) {
    NodeStore store;
    STOR_VANE_ID set = 0, block = 0, leaf = 0;
    store.Create(0, 0, &set);
    store.SetType(set, s.type);
    store.Create(set, 0, &block);
    store.SetType(block, 2);
    TagRef* x = s.doubles ? filledNVector<NVectorDouble>(1.5) : filledNVector<NVectorFloat>(2.5f);
    store.PutRecord(block, x);
    store.Create(block, 0, &leaf);
    store.SetType(leaf, 5);
    if (s.wide) {
      auto* names = new NStringWChar(1, 2);
      names->Set(u"first", 0);
      names->Set(u"second", 1);
      store.PutRecord(leaf, names);
    } else {
      store.PutRecord(leaf, namesOf("x"));
    }
    if (s.yBlock) {
      // The variable block is used again for the Y block, so the names under the X block must
      // already have been created; moved below this point, they would hang under the wrong parent.
      store.Create(set, 0, &block);
      store.SetType(block, 3);
      store.PutRecord(block, filledNVector<NVectorFloat>(100.0f));
    }
    if (s.names) {
      store.Create(set, 0, &leaf);
      store.SetType(leaf, 6);
      // Three names, s1 to s3, one for each of the three rows of the data blocks.
      auto* samples = new NStringChar(1, 3);
      for (ULONG r = 0; r < 3; ++r) samples->Set(("s" + std::to_string(r + 1)).c_str(), r);
      store.PutRecord(leaf, samples);
    }
    if (s.extra) {
      store.Create(set, 0, &leaf);
      store.SetType(leaf, 21);
      store.PutRecord(leaf, namesOf("extra"));
    }
    std::vector<BYTE> bytes;
    fuzz::Require(EncodeStoreFile(store, set, kSvFileNative, bytes), "a data-set tree is written");
    seed("sv_merge", s.name, Bytes(bytes.begin(), bytes.end()));
  }
}

// The single-matrix golden file, and a workspace of two subsets with a run of an available
// algorithm (a matrix result and an item below it) and a run of one that is not.
void projectFiles() {
  Matrix* m = held(new Matrix(2, 3));
  for (ULONG c = 1; c <= 2; ++c)
    for (ULONG r = 1; r <= 3; ++r) m->Set(c, r, float(10 * c + r));
  MvNames* cols = held(new MvNames(0u, 1u));
  cols->Add("a");
  cols->Add("b");
  MvNames* rows = held(new MvNames(0u, 1u));
  for (const char* t : {"s1", "s2", "s3"}) rows->Add(t);
  std::string path = fuzz::ScratchPath("seed.slv");
  {
    SolvarineIO io;
    fuzz::Require(io.SaveMatrix(nullptr, path.c_str(), nullptr, m, cols, rows), "the golden file is written");
  }
  seed("project_file", "golden", fuzz::ReadFile(path));

  auto block = [](DataType* value, ULONG& size) {
    size = 0;
    return value->Archive(size);
  };
  SolvarineIO io;
  // The header is written twice: here with -1, before any object, and again with 0 at the end,
  // after the table of contents is in place. Objects can only be added between the two.
  fuzz::Require(io.Create(path.c_str()) && io.WriteHeader(-1) && io.WriteMatrixObjects(nullptr, m, cols, rows),
                "the main data is written");
  DataBitmap* colBits = held(new DataBitmap(2, false, 1));
  DataBitmap* rowBits = held(new DataBitmap(3, false, 1));
  // Row 2 is marked and no column is, so the subset "B" differs from the full data in one of the
  // two directions only.
  rowBits->SetBit(2, true);
  Exclude* subset = held(new Exclude("B", 1, rowBits, colBits));
  ULONG size = 0;
  unsigned char* bms = subset->ArchiveBMs(size);
  bool ok = io.WriteObject(SlvID(kSlvSubset, 0, 1), "B", bms, size);
  // Each run is written in reading order: the run, a result, an item below the result, and an end
  // mark. ok gathers the outcome, and the && skips the later writes after a failure, so the one
  // check after Close covers them all.
  for (const char* alg : {"PCA", "OLD"}) {
    BaseRes* run = held(new BaseRes(new PCAResTR));
    unsigned char* r = block(run, size);
    ok = ok && r && io.WriteObject(SlvID(kSlvRun, DT_AlgResults, 1), alg, r, size);
    Matrix* result = held(filledMatrix());
    unsigned char* b = block(result, size);
    ok = ok && b && io.WriteObject(SlvID(kSlvResult, DT_Matrix, 1), "Loadings", b, size);
    Vector* item = held(filledVector());
    b = block(item, size);
    ok = ok && b && io.WriteObject(SlvID(kSlvSubResult, DT_Vector, 1), "Detail", b, size);
    // The end of a run is an entry in the table of contents only: page -1 and size 0, with no
    // object behind it. It tells the reader where the items of one run stop and the next run
    // begins.
    ok = ok && io.TableOfContents()->Add(SlvID(kSlvEndOfRun, DT_AlgResults, 1), alg, -1, 0) != kFileObjsNone;
    for (RefClass* o : {static_cast<RefClass*>(run), static_cast<RefClass*>(result), static_cast<RefClass*>(item)})
      o->Release();
  }
  // The table goes to the next free page, so it must come after the last object; anything written
  // later would not be listed in it.
  ok = ok && io.WriteTOC(io.NextPgInx()) && io.WriteHeader(0);
  io.Close();
  fuzz::Require(ok, "the workspace file is written");
  seed("project_file", "two_subsets", fuzz::ReadFile(path));
  for (RefClass* o : {static_cast<RefClass*>(m), static_cast<RefClass*>(cols), static_cast<RefClass*>(rows),
                      static_cast<RefClass*>(colBits), static_cast<RefClass*>(rowBits), static_cast<RefClass*>(subset)})
    o->Release();
}

// Data files: texts as the store's writer writes them and the refusal cases, each after the byte
// that chooses the reader; and data-store trees loaded through the file object, one whose row
// bitmap is a bit short.
void dataFiles() {
  // In the "names" text the literal is broken after \x9F on purpose of syntax: the next letter, e,
  // is a hex digit and would otherwise be read as part of the escape. The adjoining literals are
  // joined again by the compiler.
  const struct {
    const char* name;
    const DelimitedFormat& format;
    const char* text;
  } texts[] = {
      {"numeric", kCsvFormat, "1,2,3,4\n5,6,7,8\n9,10,11,12\n"},
      {"r_style", kCsvFormat, "\"\",\"x1\",\"*Class\",\"x2\",\"$Octane\"\n\"s1\",1,2,3,4\n\"s2\",5,NA,7,8\n"},
      {"names", kCsvFormat,
       ",\"a, b\",\"say \"\"hi\"\"\",\"Gr\xC3\xB6\xC3\x9F"
       "e\"\r\n\"line\r\nbreak\",1.17549435e-38,-0,\r\n"},
      {"tabs", kTsvFormat, "\tx\t$y\nr1\t3.4e37\t\nr2\t-2.5e-07\t1\n"},
  };
  for (const auto& t : texts) {
    // The text is read into a detached tree, grafted into a store and written out again, so the
    // seed is the writer's form of the text and not the literal above. The byte in front is c for
    // a comma as separator and t otherwise.
    DetachedNode tree;
    std::string reason;
    fuzz::Require(DecodeDelimitedText(reinterpret_cast<const BYTE*>(t.text), std::strlen(t.text), t.format, &tree,
                                      &reason),
                  "a seed text reads");
    NodeStore store;
    STOR_VANE_ID root = 0;
    store.Create(0, 0, &root);
    store.Graft(root, std::move(tree));
    std::vector<BYTE> bytes;
    fuzz::Require(EncodeDelimitedText(store, root, t.format, bytes, nullptr), "a seed text is written");
    Bytes seedBytes(1, t.format.separator == ',' ? 'c' : 't');
    seedBytes.insert(seedBytes.end(), bytes.begin(), bytes.end());
    seed("data_file", std::string("text_") + t.name, seedBytes);
  }
  // These are stored as they stand, since the reader would refuse them and they could not make the
  // round trip. The first letter c of each is the reader's byte, not part of the text: "ca,b" is
  // the line "a,b". The one with a zero inside is built with its length of 10, because a plain
  // literal would end at that zero.
  const std::pair<const char*, std::string> refused[] = {
      {"ragged", "ca,b,c\n1,2,3\n4,5\n"},
      {"not_a_number", "c,a,b\nr1,1,12x\n"},
      {"unterminated_quote", "ca,b\n1,\"2\n3,4\n"},
      {"nul_byte", std::string("ca,b\n1,2\0\n", 10)},
      {"truncated_in_quotes", "ca,b\n1,2\n\"x"},
  };
  for (const auto& r : refused)
    seed("data_file", std::string("refused_") + r.first, Bytes(r.second.begin(), r.second.end()));

  // The data have three rows. Three bits give a tree that fits, and two give a row bitmap that is
  // one short; the rest of the tree is the same in both.
  for (ULONG rowBits : {3u, 2u}) {
    NodeStore store;
    STOR_VANE_ID root = 0, node = 0, set = 0, run = 0, item = 0;
    // Adds one node and returns its ID for use as a parent. Label and record are optional: null
    // leaves them out, so a node can serve as a mere container.
    auto child = [&](STOR_VANE_ID parent, ULONG type, const char* label, TagRef* record) {
      STOR_VANE_ID made = 0;
      store.Create(parent, 0, &made);
      store.SetType(made, type);
      if (label) store.SetLabel(made, label);
      if (record) store.PutRecord(made, record);
      return made;
    };
    // The record is generated while the bitmap is still held, and only then is the bitmap
    // released. Bits count from 1, and 0 means that none is set.
    auto bitmap = [](ULONG n, ULONG set) {
      DataBitmap* b = held(new DataBitmap(n, false, 1));
      if (set) b->SetBit(set, true);
      TagRef* record = GenTagRefFromDatatype(b);
      b->Release();
      return record;
    };
    auto names = [](std::vector<const char*> texts) {
      auto* t = new NStringChar(1, texts.size());
      for (size_t k = 0; k < texts.size(); ++k) t->Set(texts[k], k);
      return t;
    };
    auto block = [](ULONG cols, ULONG rows) {
      auto* v = new NVectorFloat(2, cols, rows);
      for (ULONG c = 0; c < cols; ++c)
        for (ULONG r = 0; r < rows; ++r) v->Set(float(10 * c + r), c, r);
      return v;
    };
    store.Create(0, 0, &root);
    store.SetType(root, 1);
    node = child(root, 2, nullptr, block(2, 3));
    child(node, 5, nullptr, names({"a", "b"}));
    node = child(root, 4, nullptr, block(1, 3));
    child(node, 5, nullptr, names({"c"}));
    child(root, 6, nullptr, names({"s1", "s2", "s3"}));
    set = child(root, 7, "Sub", nullptr);
    child(set, 2, nullptr, bitmap(2, 2));
    child(set, 4, nullptr, bitmap(1, 0));
    child(set, 34, nullptr, bitmap(rowBits, 1));
    run = child(set, 15, "PCA", new PCAResTR);
    child(run, 37, "My PCA", nullptr);
    item = child(run, 38, "Loadings", block(2, 2));
    Vector* detail = held(filledVector());
    child(item, 39, "Detail", GenTagRefFromDatatype(detail));
    detail->Release();
    std::vector<BYTE> bytes;
    fuzz::Require(EncodeStoreFile(store, root, kSvFileNative, bytes), "a data-set tree is written");
    Bytes seedBytes(1, 'f');
    seedBytes.insert(seedBytes.end(), bytes.begin(), bytes.end());
    seed("data_file", rowBits == 3 ? "tree_with_run" : "tree_short_row_bitmap", seedBytes);
  }
}

// The bytes after the byte that chooses the reader.
Bytes chosen(char reader, const void* data, size_t size) {
  // The size test keeps memcpy from being called with the null pointer that an empty vector may
  // return; the result is then just the reader byte.
  Bytes b(size + 1);
  b[0] = static_cast<BYTE>(reader);
  if (size) std::memcpy(b.data() + 1, data, size);
  return b;
}

// Spectral files: JCAMP-DX fixtures in every compression form and a compound file, what the
// writers make of them in both formats, and integer-valued SPC files; each after the byte that
// chooses the reader.
void spectrumFiles() {
  const std::string head = "##TITLE=s1\n##JCAMP-DX=4.24\n##XFACTOR=1\n##YFACTOR=0.5\n##FIRSTX=100\n##LASTX=106\n"
                           "##NPOINTS=7\n##XYDATA=(X++(Y..Y))\n";
  // The first two texts give the same points in two notations, and the first line of each covers
  // 100 to 103, so the second starts at 104. "bad_check" differs from "dif_dup" by one letter, in
  // the value that opens its second line.
  const std::pair<const char*, std::string> texts[] = {
      {"affn", head + "100 10 11 12 12\n104 12 10 ?\n##END=\n"},
      {"pac", head + "100+10+11+12+12\n104+12+10+11\n##END=\n"},
      {"dif_dup", head + "100A0JJ%Tk\n105A0J\n##END=\n"},
      {"bad_check", head + "100A0JJ%Tk\n105B0J\n##END=\n"},
      {"compound", "##TITLE=link\n##BLOCKS=2\n##TITLE=a\n##$CLASS Kind=3\n##$Y Conc=?\n##XYPOINTS=(XY..XY)\n"
                   "1, 1.5; 2, ?\n4, 2\n##END=\n##TITLE=b\n##$CLASS Kind=4\n##$Y Conc=0.5\n##XYPOINTS=(XY..XY)\n"
                   "1, 1\n2, 2\n4, 3\n##END=\n##END=\n"},
  };
  for (const auto& t : texts) {
    // The fixture itself is stored before it is decoded, so a text that the reader refuses still
    // becomes a seed. For such a text the loop goes on without the two written forms.
    seed("signal_file", std::string("jcamp_") + t.first, chosen('j', t.second.data(), t.second.size()));
    DetachedNode tree;
    if (!DecodeJcamp(reinterpret_cast<const BYTE*>(t.second.data()), t.second.size(), &tree, nullptr)) continue;
    NodeStore store;
    STOR_VANE_ID root = 0;
    store.Create(0, 0, &root);
    store.Graft(root, std::move(tree));
    std::vector<BYTE> jcamp, spc;
    fuzz::Require(EncodeJcamp(store, root, jcamp, nullptr) && EncodeSpc(store, root, spc, nullptr),
                  "a seed spectrum is written");
    seed("signal_file", std::string("written_jcamp_") + t.first, chosen('j', jcamp.data(), jcamp.size()));
    seed("signal_file", std::string("written_spc_") + t.first, chosen('s', spc.data(), spc.size()));
  }
  for (BYTE flags : {BYTE(0x00), BYTE(0x01), BYTE(0x04)}) {
    // The file's header is 512 bytes and the reader byte stands in front, so a field at file
    // offset n is at b[n + 1]: the first X value at offset 8 is copied to b[9], and the last one
    // at 16 to b[17].
    Bytes b(1 + 512, 0);
    b[0] = 's';
    b[1] = flags;
    b[2] = 0x4B;
    b[4] = 16;
    b[5] = 2;
    double first = 1, last = 2;
    std::memcpy(&b[9], &first, 8);
    std::memcpy(&b[17], &last, 8);
    b[25] = flags & 0x04 ? 2 : 1;
    // Flag 0x04 gives two subfiles instead of one, in step with the count at b[25]. Each has a
    // header of 32 bytes and two values, which take 4 bytes in all under flag 0x01 and 8
    // otherwise.
    for (int sub = 0; sub < (flags & 0x04 ? 2 : 1); ++sub) {
      Bytes header(32, 0);
      header[1] = 16;
      b.insert(b.end(), header.begin(), header.end());
      const BYTE values32[] = {0, 0, 1, 0, 0, 0, 0xFE, 0xFF}, values16[] = {1, 0, 0xFE, 0xFF};
      if (flags & 0x01) b.insert(b.end(), values16, values16 + 4);
      else b.insert(b.end(), values32, values32 + 8);
    }
    seed("signal_file", "spc_integer_" + std::to_string(flags), b);
  }
}

// The three LWR readers, each seed led by the byte that chooses it.
void lwrIntake() {
  auto led = [](BYTE mode, const Bytes& body) {
    Bytes out{mode};
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  for (bool prediction : {false, true}) {
    auto* res = held(new LWRRes(prediction));
    LWRResTR* r = res->GetResTR();
    r->SetScaling(SCALING_AUTOSCALE);
    r->SetBestNumFactors(4);
    r->SetNeighbors(12);
    r->SetAlgoID(prediction ? 6 : 5);
    res->OMFolderName_Share(new MvName(prediction ? "LWR predicted" : "LWR 3", 0));
    seed("lwr_intake", prediction ? "result_prediction" : "result_run", led(0, archiveOf(res)));
    res->Release();
  }
  {
    auto* m = new ModelLWR("Full Data:LWR1");
    m->SetFromAlgResult(true);
    m->SetNumSamples(6);
    m->SetXVarsTotal(3);
    m->SetXVarsIncl(3);
    m->SetScaling(SCALING_MEAN_CENTER);
    // Two factors on four neighbours, out of the six samples set above; the X block of 3 by 6 and
    // the Y block of 1 by 6 have the same six.
    m->m_uBestFactors = 2;
    m->m_uBestNeighbors = 4;
    m->m_uRegressionAlgoID = 5;
    m->SetMember(kLwrXData, filledFloats(3, 6, 1));
    m->SetMember(kLwrYData, filledFloats(1, 6, 2));
    auto* name = new NStringChar(1, 1);
    name->Set("Protein", 0);
    m->SetMember(kLwrYName, name);
    NodeStore store;
    STOR_VANE_ID root = 0, node = 0;
    store.Create(0, 0, &root);
    store.SetType(root, 8);
    store.Create(root, 3, &node);
    store.SetType(node, 9);
    store.SetLabel(node, "Full Data:LWR1");
    store.PutRecord(node, m);
    std::vector<BYTE> bytes;
    fuzz::Require(EncodeStoreFile(store, root, kSvFileBinaryModel, bytes), "an LWR model file is written");
    seed("lwr_intake", "model_file", led(1, Bytes(bytes.begin(), bytes.end())));
  }
  // Twelve training samples of four variables, three targets, mean-centred PLS of 2 factors on 5.
  Bytes local{2, 12, 4, 3, BYTE(SCALING_MEAN_CENTER), 2, 5, 1};
  auto put = [&](float v) {
    const auto* b = reinterpret_cast<const BYTE*>(&v);
    local.insert(local.end(), b, b + 4);
  };
  // The values come from a remainder pattern, so no random source is involved: i = 5 gives 35 % 11
  // = 2 plus 0.5 for 5 % 4 = 1, hence 2.5.
  for (int i = 0; i < 12 * 4; ++i) put(float((i * 7) % 11) + 0.5f * float(i % 4));
  for (int i = 0; i < 12; ++i) put(float(i % 5) - 1.0f);
  for (int i = 0; i < 3 * 4; ++i) put(float((i * 3) % 7));
  seed("lwr_intake", "local_models", local);
}

// The seeds of one target, each made into a seed of another (or left out when adapt refuses it).
void reseed(const char* from, const char* to, const std::string& prefix, const std::function<bool(Bytes&)>& adapt) {
  // The paths are collected before the first seed is written, so that new files cannot disturb the
  // directory walk. adapt edits the bytes in place and returns false to leave a seed out. The
  // source folder must already exist, because the iterator throws if it does not; the generators
  // that fill it have to run first. The prefix keeps names from different sources apart.
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(corpus / from)) files.push_back(e.path());
  for (const auto& file : files) {
    Bytes bytes = fuzz::ReadFile(file.string());
    if (adapt(bytes)) seed(to, prefix + file.filename().string(), bytes);
  }
}

Bytes prefixed(std::initializer_list<uint8_t> head, const Bytes& rest) {
  Bytes b(head);
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

// Every binary model file of the other targets, and one of two models, into the model set.
void modelSetFiles() {
  auto whole = [](Bytes&) { return true; };
  for (const char* from : {"model_file", "regression_model_file", "classification_model_file"})
    reseed(from, "model_set_files", std::string(from) + "_", whole);
  // The CLS seeds start with a reader byte, which withReader put there: 0 and 1 are result
  // archives and are left out, and from the model file the byte is removed so that the bare file
  // remains. The three targets above have no such byte and are taken whole.
  reseed("cls_result", "model_set_files", "cls_", [](Bytes& b) {
    if (b.empty() || b[0] <= 1) return false;  // the target's result archives
    b.erase(b.begin());
    return true;
  });
  NodeStore store;
  STOR_VANE_ID root = 0;
  store.Create(0, 0, &root);
  store.SetType(root, 8);
  // Both models go under the same root, each in its own node labelled with the model's own name.
  // Only the common fields are filled in, so the members of both models are absent from the file.
  ModelBase* models[] = {new ModelPCA("Full Data:PCA1"), new ModelALS("Full Data:ALS1")};
  for (ModelBase* m : models) {
    const char* label = m->GetModelName();
    m->SetFromAlgResult(true);
    m->SetModelVersion(500);
    m->SetNumSamples(6);
    STOR_VANE_ID node = 0;
    store.Create(root, 3, &node);
    store.SetType(node, 9);
    store.SetLabel(node, label);
    store.PutRecord(node, m);
  }
  std::vector<BYTE> bytes;
  fuzz::Require(EncodeStoreFile(store, root, kSvFileBinaryModel, bytes), "a file of two models is written");
  seed("model_set_files", "two_models", Bytes(bytes.begin(), bytes.end()));
}

// Project files, data-store trees and texts, each merged by rows and by columns; and the same
// files as inputs of the format recognition, named so and without an extension.
void mergedAndRecognisedFiles() {
  // The return has the comma operator in it: b is replaced first, and the value returned is true.
  // prefixed builds a new vector from the old b before the assignment, so reading and replacing b
  // in one expression works. The second header byte is 1 for rows and 0 for columns.
  reseed("project_file", "merged_data_files", "project_rows_", [](Bytes& b) { return b = prefixed({'p', 1}, b), true; });
  reseed("project_file", "merged_data_files", "any_cols_", [](Bytes& b) { return b = prefixed({'?', 0}, b), true; });
  reseed("data_file", "merged_data_files", "data_", [](Bytes& b) {
    if (b.empty()) return false;
    // The old reader byte is replaced by the kind, s for a tree and t for either sort of text, and
    // a second byte is added. That one is the parity of the seed's size, taken before b changes: a
    // seed of 41 bytes gets 1, one of 40 gets 0. This spreads the seeds over both directions
    // without writing each twice.
    const uint8_t kind = b[0] == 'f' ? 's' : 't';
    b = prefixed({kind, uint8_t(b.size() & 1)}, Bytes(b.begin() + 1, b.end()));
    return true;
  });
  reseed("project_file", "format_recognition", "project_", [](Bytes& b) { return b = prefixed({0}, b), true; });
  for (uint8_t named : {0, 1}) {
    reseed("data_file", "format_recognition", named ? "named_" : "unnamed_", [named](Bytes& b) {
      if (b.empty()) return false;
      // The old reader byte decides the extension number: 5 for a tree, 2 for tabbed text and 1
      // for the rest, or 0 when the file is to have no name to go by. The byte itself is then
      // dropped, so the content is the plain file.
      const uint8_t extension = !named ? 0 : b[0] == 'f' ? 5 : b[0] == 't' ? 2 : 1;
      b = prefixed({extension}, Bytes(b.begin() + 1, b.end()));
      return true;
    });
  }
  reseed("signal_file", "format_recognition", "signal_", [](Bytes& b) {
    if (b.empty()) return false;
    b = prefixed({0}, Bytes(b.begin() + 1, b.end()));
    return true;
  });
  reseed("model_file", "format_recognition", "model_", [](Bytes& b) { return b = prefixed({0}, b), true; });
}

// The multi-curve server's steps with the blocks its host's archives write: the plot record,
// the Y matrix, the colour sequence, a selection bitmap and the events of a click and of a drag;
// the colour assignments are a count and the curves' colour indices, as the host lays them out.
namespace mcurve_seed {

using namespace mcurve_blocks_format;

void put(Bytes& out, Step step, const unsigned char* block, ULONG size) {
  out.push_back(step);
  out.insert(out.end(), block, block + size);
}

// Writes a number as four bytes, low byte first, whatever the machine's own order.
void word(Bytes& out, uint32_t w) {
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(w >> (8 * b)));
}

// The step is an argument because the same record serves twice: as the first plot record in shown
// and later as an update with another title. snprintf cuts a text that is too long for its field
// and still ends it with a zero.
void plotRecord(Bytes& out, Step step, const char* title) {
  ondrel::MatrixPlotSpecifications r;
  r.clientRect = RECT{0, 0, kCanvasWidth, kCanvasHeight};
  std::snprintf(r.title, sizeof r.title, "%s", title);
  std::snprintf(r.text1, sizeof r.text1, "Sample");
  std::snprintf(r.text2, sizeof r.text2, "Response");
  r.window = 1;
  r.settings.gridFlag = -1;
  r.settings.xLower = 1;
  r.settings.xUpper = 11;
  r.settings.redrawDelay = 7;
  r.settings.exteriorColor = 0x808080;
  r.settings.selectedRangeColor = 0xFFFF00;
  LOGFONTA font{};
  font.lfHeight = 16;
  font.lfWidth = 8;
  std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", kFixedTestFace);
  // One font is copied into all five font fields, so no part of the plot depends on a font that
  // was left empty.
  for (LOGFONTA* f : {&r.settings.axisLabelFont, &r.settings.tickLabelFont, &r.settings.infoFont,
                      &r.settings.titleFont, &r.settings.lineLabelFont})
    *f = font;
  ULONG size = 0;
  unsigned char* block = r.Archive(size);
  put(out, step, block, size);
  ondrel::MatrixPlotSpecifications::FreeArchive(block);
}

// Curve c at point r is 10 * c + 0.5 * r, so curve 2 at point 4 is 22 and the curves lie apart.
// With missing set, point 3 of every curve is 1e38 instead, so points must be at least 3 for it to
// show.
void yData(Bytes& out, ULONG curves, ULONG points, bool missing) {
  auto* m = held(new Matrix(curves, points));
  for (ULONG c = 1; c <= curves; ++c)
    for (ULONG r = 1; r <= points; ++r) m->Set(c, r, missing && r == 3 ? 1e38f : 10.0f * c + 0.5f * r);
  Bytes block = archiveOf(m);
  put(out, kYData, block.data(), static_cast<ULONG>(block.size()));
  m->Release();
}

void colours(Bytes& out) {
  ColorBuffer sequence(3, 0, 1, 0);
  for (COLORREF c : {0x0000FFu, 0x00FF00u, 0xFF0000u}) sequence.Add(c);
  ULONG size = 0;
  unsigned char* block = ondrel::Archive(sequence, size);
  put(out, kColours, block, size);
  ondrel::FreeArchive(block);
}

// The colour indices run 0, 1, 2 and start over, so four curves get 0, 1, 2, 0. The 3 matches the
// number of colours in colours; with fewer there, an index would point past the sequence.
void assignments(Bytes& out, ULONG curves) {
  out.push_back(kAssign);
  word(out, curves);
  for (ULONG c = 0; c < curves; ++c) word(out, c % 3);
}

// Unlike the other blocks this one has a name byte between the step and the archive. In
// mcurveBlocks name 0 goes with as many bits as there are curves, and name 1 with as many as there
// are points. on counts from 1.
void selection(Bytes& out, uint8_t name, ULONG bits, ULONG on) {
  auto* b = held(new DataBitmap(bits, false, 1));
  b->SetBit(on, true);
  Bytes block = archiveOf(b);
  out.push_back(kSelection);
  out.push_back(name);
  out.insert(out.end(), block.begin(), block.end());
  b->Release();
}

void event(Bytes& out, ULONG message, int x, int y) {
  ondrel::MvEvent e(message, 0, ondrel::MvPoint(x, y));
  ULONG size = 0;
  unsigned char* block = e.Archive(size);
  put(out, kEvent, block, size);
  ondrel::MvEvent::FreeArchive(block);
}

// A byte says whether a title follows. If it does, the title goes in with its terminating zero,
// which is what marks its end.
void draw(Bytes& out, const char* title) {
  out.push_back(kDraw);
  out.push_back(title ? 1 : 0);
  if (title) out.insert(out.end(), title, title + std::strlen(title) + 1);
}

// What every seed starts with: the host's record, data and colours, as the line-plot view
// hands them over before its first draw.
Bytes shown(ULONG curves, ULONG points, bool missing) {
  // The curve and point counts are one byte each, so neither can exceed 255. They also size the
  // data and the assignments below, which keeps these in agreement.
  Bytes out = {kShare, static_cast<uint8_t>(curves), static_cast<uint8_t>(points)};
  yData(out, curves, points, missing);
  colours(out);
  assignments(out, curves);
  plotRecord(out, kPlotRecord, "Loadings");
  out.push_back(kSize);
  out.push_back(3);
  for (int side : {0, 0, kCanvasWidth, kCanvasHeight}) word(out, static_cast<uint32_t>(side));
  draw(out, nullptr);
  return out;
}

}  // namespace mcurve_seed

void mcurveBlocks() {
  using namespace mcurve_seed;
  seed("mcurve_blocks", "three_curves", shown(3, 11, false));

  Bytes picked = shown(4, 20, true);
  selection(picked, 0, 4, 2);
  selection(picked, 1, 20, 5);
  picked.insert(picked.end(), {kCommand, 2});  // blanking
  draw(picked, "Printed");
  seed("mcurve_blocks", "selections_and_missing", picked);

  Bytes dragged = shown(3, 11, false);
  // For each tool the drag is whole: the Windows messages for left button down, mouse move and
  // left button up, in that order and at three points moving to the right. The tool command must
  // come first, as the events that follow are meant for it.
  for (uint8_t tool : {1, 0, 3}) {  // select, range select, zoom
    dragged.insert(dragged.end(), {kCommand, tool});
    event(dragged, 513, 120, 150);
    event(dragged, 512, 180, 160);
    event(dragged, 514, 240, 170);
  }
  // The block is the step byte and kZoomCornersSize bytes, all zero at first. The six doubles take
  // 48 bytes from the second byte on, so kZoomCornersSize must be at least 48.
  Bytes corners(kZoomCornersSize + 1, 0);
  corners[0] = kZoom;
  const double zoom[6] = {2, 5, 0, 8, 25, 0};
  std::memcpy(corners.data() + 1, zoom, sizeof zoom);
  dragged.insert(dragged.end(), corners.begin(), corners.end());
  dragged.insert(dragged.end(), {kCommand, 4});  // info
  event(dragged, 513, 150, 140);
  // After the step byte come two numbers of four bytes, low byte first: 2 and 5.
  dragged.insert(dragged.end(), {kInfo, 2, 0, 0, 0, 5, 0, 0, 0});
  dragged.push_back(kInfoText);
  dragged.insert(dragged.end(), {'v', '=', '2', 0});
  dragged.insert(dragged.end(), {kCommand, 5});  // strobe
  plotRecord(dragged, kUpdatePlotRecord, "Updated");
  draw(dragged, nullptr);
  seed("mcurve_blocks", "tools_zoom_and_strobe", dragged);
}

// The table's own copies and cuts of each kind of selection, with their descriptions and without
// (as another program would give the text), and a text with the line ends and cells of others.
void tablePastes() {
  const HWND window = fuzz::PasteWindow();
  auto withChoice = [](uint8_t choice, const std::string& bytes) {
    Bytes out{choice};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
  };
  for (uint8_t choice = 0; choice < fuzz::kPasteTargets; ++choice) {
    for (bool cut : {false, true}) {
      // Each round gets a fresh grid, so a cut does not leave a later round with cells already
      // emptied.
      auto grid = fuzz::FreshPasteGrid();
      MvDC dc;
      dc.Set(window, 0, 0);
      fuzz::SelectPasteTarget(*grid, choice);
      cut ? grid->Cut(dc) : grid->Copy(dc);
      const std::string text = fuzz::ClipboardBlock(CF_TEXT), desc = fuzz::ClipboardBlock(CF_DSPTEXT);
      const std::string name = std::string(cut ? "cut-" : "copy-") + std::to_string(choice);
      // The high bit of the choice says that the description comes first, followed by a zero and
      // then the text. The choices must therefore stay below 128. Without the bit, below, the
      // bytes are the text alone, and those seeds are written only for copies.
      seed("table_paste", name, withChoice(uint8_t(choice | 0x80), desc + '\0' + text));
      if (!cut) seed("table_paste", "text-" + std::to_string(choice), withChoice(choice, text));
    }
  }
  // Mixes line ends, with a carriage return alone as the last one, and has empty cells, a star, a
  // word among the numbers and -2e40, which is outside the range of a float.
  seed("table_paste", "other-program", withChoice(3, "1.5\t*\t\r\n-2e40\tname\t7\n\t9\r"));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  corpus = argv[1];
  // Lives until main returns, so it covers all the generators below.
  fuzz::ErrorScope errors;
  packedTrees();
  typedObjectFiles();
  pageFiles();
  storeFiles();
  modelFiles();
  pcaPredictIntake();
  regressionModelFiles();
  regressionReload();
  regressionPredictIntake();
  classificationModelFiles();
  taggedRecords();
  archives();
  olderTransformForms();
  iniFiles();
  iniInstallations();
  registryFiles();
  registryChunks();
  commandLines();
  bufferFiles();
  preferenceSets();
  helpSettings();
  exclusionBitmaps();
  resultArchives();
  hcaResults();
  alsResults();
  xformResults();
  pcaResults();
  simcaResults();
  serverIntake();
  pcaReload();
  knnIntake();
  simcaReload();
  simcaPredictIntake();
  alsIntake();
  mcrIntake();
  clsIntake();
  cresResults();
  lwrIntake();
  clsResults();
  svMergeSets();
  projectFiles();
  dataFiles();
  spectrumFiles();
  // Has to come after modelFiles, regressionModelFiles, classificationModelFiles and clsResults,
  // whose folders it reads. The next call likewise needs the seeds of projectFiles, dataFiles,
  // spectrumFiles and modelFiles. A new generator for one of those targets belongs above this
  // line, or its seeds will be missing from the derived ones.
  modelSetFiles();
  mergedAndRecognisedFiles();
  mcurveBlocks();
  tablePastes();
  return 0;
}
