// The archive blocks of velmar's values, the first byte choosing the kind. A block that restores
// archives again, and that archive restores into a fresh value that archives to the same bytes.
#include <functional>

#include "fuzz/fuzz_support.h"
#include "velmar/containers/buffer.h"
#include "velmar/containers/data_bitmap.h"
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
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/s_vector.h"
#include "velmar/numerics/vector.h"

namespace {

// In the order of the selector byte; the corpus writer uses the same order.
const std::vector<std::function<DataType*()>>& kinds() {
  static const std::vector<std::function<DataType*()>> table = {
      [] { return new Buffer<ULONG>; },
      [] { return new Buffer<float>; },
      [] { return new Buffer<char>; },
      [] { return new TextString(UINT{0}); },
      [] { return new MvName("", 0); },
      [] { return new MvNames(0, 1); },
      [] { return new DataBitmap; },
      [] { return new Vector; },
      [] { return new SVector; },
      [] { return new Matrix; },
      [] { return new DataValueType(0); },
      [] { return new Scalar; },
      [] { return new Ulong; },
      [] { return new ScoreContribution(0); },
      [] { return new DataErrorBuffer(0, 0, 1); },
      [] { return new DataErrorBufferList(0, 0, 1); },
      [] { return new TransformOptions; },
      [] { return new UserID; },
  };
  return table;
}

DataType* restored(uint8_t kind, const uint8_t* block, size_t size) {
  DataType* value = kinds()[kind % kinds().size()]();
  value->AddRef();
  BoundedReader in(block, size);
  if (value->Restore(in)) return value;
  value->Release();
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::ErrorScope errors;
  DataType* value = restored(data[0], data + 1, size - 1);
  if (!value) return 0;
  Bytes first = fuzz::ArchiveOf(value);
  DataType* back = restored(data[0], first.data(), first.size());
  fuzz::Require(back != nullptr, "an archive of a restored value restores");
  fuzz::Require(fuzz::ArchiveAlike(back, value), "a value restored from its archive archives alike");
  back->Release();
  value->Release();
  return 0;
}
