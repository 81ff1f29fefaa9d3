#include "shared/record_streamer.h"

#include <functional>

#include "shared/char_buff.h"
#include "shared/n_mark.h"
#include "shared/n_string.h"
#include "shared/n_vector_double.h"
#include "shared/n_vector_float.h"
#include "shared/n_vector_int.h"
#include "shared/record_messages.h"
#include "shared/tests/record_bytes.h"
#include "testing/declared_error_test.h"

namespace {

class RecordStreamerTest : public testkit::DeclaredErrorTest {};

template <class V>
TagRef* Filled(typename V::Element first) {
  V* v = new V(2, 2, 3);
  for (ULONG i = 0; i < 2; ++i)
    for (ULONG j = 0; j < 3; ++j) v->Set(static_cast<typename V::Element>(first + 3 * i + j), i, j);
  return v;
}

TEST_F(RecordStreamerTest, EveryRecordTypeRoundTripsByteForByte) {
  std::vector<std::function<TagRef*()>> makers = {
      [] { return new TagRef; },
      [] { return Filled<NVectorChar>(-3); },
      [] { return Filled<NVectorUChar>(250); },
      [] { return Filled<NVectorShort>(-300); },
      [] { return Filled<NVectorUShort>(60000); },
      [] { return Filled<NVectorInt>(-70000); },
      [] { return Filled<NVectorUInt>(4000000000u); },
      [] {
        TagRef* v = Filled<NVectorFloat>(0.5f);
        static_cast<NVector*>(v)->Transpose(0, 1);
        return v;
      },
      [] { return Filled<NVectorDouble>(1e300); },
      [] {
        NVectorDouble* scalar = new NVectorDouble(0);
        double one = 1.0;
        scalar->Assign(&one, nullptr);
        return static_cast<TagRef*>(scalar);
      },
      [] {
        NStringChar* s = new NStringChar(2, 2, 2);
        s->Set("one", 0, 0);
        s->Set("four", 1, 1);
        return static_cast<TagRef*>(s);
      },
      [] {
        NStringWChar* s = new NStringWChar(1, 2);
        s->Set(u"wide", 0);
        return static_cast<TagRef*>(s);
      },
      [] {
        NMark* m = new NMark(3, 1, 7);
        m->Set(3, 6);
        return static_cast<TagRef*>(m);
      },
      [] {
        CharBuff* b = new CharBuff;
        b->Append("text", 4);
        return static_cast<TagRef*>(b);
      },
      [] {  // a subrange travels with its parent as sub-record
        NVectorFloat* parent = static_cast<NVectorFloat*>(Filled<NVectorFloat>(1.0f));
        return static_cast<TagRef*>(new NVectorFloat(parent, 2, 1, 1, 0, 1));
      },
  };
  for (auto& make : makers) {
    TagRef* r = make();
    Bytes first = Archive(r);
    TagRef* back = Restore(first);
    ASSERT_NE(back, nullptr) << "type " << r->GetType();
    EXPECT_EQ(back->GetType(), r->GetType());
    EXPECT_EQ(Archive(back), first) << "type " << r->GetType();
    back->ShakeTag();
    r->ShakeTag();
  }
}

TEST_F(RecordStreamerTest, RestoredSubrangeViewsItsRestoredParent) {
  NVectorFloat* parent = static_cast<NVectorFloat*>(Filled<NVectorFloat>(1.0f));
  NVectorFloat* sub = new NVectorFloat(parent, 2, 1, 1, 1, 2);
  auto* back = static_cast<NVectorFloat*>(Restore(Archive(sub)));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->SubRangeParent(), nullptr);
  EXPECT_EQ(back->Get(0, 1), 6.0f);
  back->ShakeTag();
  sub->ShakeTag();
}

// Offsets into an archive: type, block count, block 0 size, then block 0 (version, n, sizes...).
constexpr size_t kBlock0 = 12;

struct Lie {
  const char* what;
  std::function<TagRef*()> make;
  size_t at;
  ULONG value;
  bool byte;
};

TEST_F(RecordStreamerTest, BlocksThatLieAreRefused) {
  auto mark = [] { return static_cast<TagRef*>(new NMark(1, 1, 8)); };
  auto strings = [] {
    NStringChar* s = new NStringChar(1, 2);
    s->Set("a", 0);
    s->Set("b", 1);
    return static_cast<TagRef*>(s);
  };
  auto vector = [] { return Filled<NVectorFloat>(0); };
  auto buffer = [] {
    CharBuff* b = new CharBuff;
    b->Append("hello", 5);
    return static_cast<TagRef*>(b);
  };
  // NMark block 0: version, n, size, order, subrange word, mark count, then the width byte.
  const Lie lies[] = {
      {"mark width 0", mark, kBlock0 + 24, 0, true},
      {"mark width 3", mark, kBlock0 + 24, 3, true},
      {"more strings than slots", strings, kBlock0 + 8, 1, false},
      {"size product beyond 32 bits", vector, kBlock0 + 8, 0x10000, false},
      {"capacity below length", buffer, kBlock0 + 4, 2, false},
      {"order not a permutation", vector, kBlock0 + 16, 1, false},
      {"subrange word 2", vector, kBlock0 + 24, 2, false},
      {"2^28 strings in a block of a few bytes", strings, kBlock0 + 8, 0x10000000, false},
      {"a reserve of 2 GB", buffer, kBlock0 + 4, 0x7FFFFFFF, false},
  };
  for (const Lie& lie : lies) {
    TagRef* r = lie.make();
    Bytes b = Archive(r);
    if (lie.byte)
      b[lie.at] = static_cast<unsigned char>(lie.value);
    else
      PutWord(b, lie.at, lie.value);
    if (std::string(lie.what) == "size product beyond 32 bits") PutWord(b, lie.at + 4, 0x10000);
    err_ClearAll(nullptr);
    EXPECT_EQ(Restore(b), nullptr) << lie.what;
    EXPECT_EQ(testkit::NewestError(), kMsgBadRecordBlock) << lie.what;
    r->ShakeTag();
  }
}

// Found by fuzzing: a string record of version 0 and no dimensions read, but wrote back a block 0
// of 8 bytes that no reader takes.
TEST_F(RecordStreamerTest, ShapesThatCannotBeWrittenBackAreRefused) {
  Bytes b(32, 0);
  PutWord(b, 0, 13);  // the wide-string record
  PutWord(b, 4, 2);
  PutWord(b, 8, 20);
  err_ClearAll(nullptr);
  EXPECT_EQ(Restore(b), nullptr);
  EXPECT_EQ(testkit::NewestError(), kMsgBadRecordBlock);
}

ULONG WordAt(const Bytes& b, size_t at) {
  return ULONG(b[at]) | ULONG(b[at + 1]) << 8 | ULONG(b[at + 2]) << 16 | ULONG(b[at + 3]) << 24;
}

// The offset of block k's size word; for k the block count, where the sub-records begin.
size_t BlockAt(const Bytes& b, ULONG k) {
  size_t at = kBlock0 - 4;
  for (ULONG i = 0; i < k; ++i) at += 4 + WordAt(b, at);
  return at;
}

// A 2 x 3 vector that declares 16384 x 16384 cells and a data block to match, and then ends: the
// data is not allocated before its bytes arrive.
TEST_F(RecordStreamerTest, DeclaredDataLargerThanTheStreamIsRefused) {
  TagRef* r = Filled<NVectorFloat>(0);
  Bytes b = Archive(r);
  size_t data = BlockAt(b, 2);
  ASSERT_EQ(WordAt(b, data), 24u) << "six floats";
  PutWord(b, kBlock0 + 8, 0x4000);
  PutWord(b, kBlock0 + 12, 0x4000);
  PutWord(b, data, 0x40000000);
  b.resize(data + 4 + 64);
  EXPECT_EQ(Restore(b), nullptr);
  EXPECT_NE(err_IsError(), nullptr);
  r->ShakeTag();
}

// A subrange's range must span its own sizes and lie inside its parent: a 2 x 3 parent with a
// 19712 x 13825 subrange whose range matches those sizes is refused when the parent arrives.
TEST_F(RecordStreamerTest, SubrangesOutsideTheirParentAreRefused) {
  NVectorFloat* parent = static_cast<NVectorFloat*>(Filled<NVectorFloat>(1.0f));
  NVectorFloat* sub = new NVectorFloat(parent, 2, 0, 1, 0, 2);  // 2 x 3 of the parent
  Bytes good = Archive(sub);
  size_t block1 = BlockAt(good, 1);
  ASSERT_EQ(WordAt(good, block1), 16u) << "start and stop of two dimensions";
  struct Case {
    const char* what;
    ULONG size0, size1, stop0, stop1;
  } cases[] = {
      {"past the parent", 19712, 13825, 19711, 13824},
      {"range wider than the sizes", 2, 3, 1, 5},
      {"a stop of 2^32 - 1", 2, 3, 1, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    PutWord(b, kBlock0 + 8, c.size0);
    PutWord(b, kBlock0 + 12, c.size1);
    PutWord(b, block1 + 8, c.stop0);
    PutWord(b, block1 + 16, c.stop1);
    err_ClearAll(nullptr);
    EXPECT_EQ(Restore(b), nullptr) << c.what;
    EXPECT_EQ(testkit::NewestError(), kMsgBadRecordBlock) << c.what;
  }
  // A subrange whose parent never arrives is refused rather than read as one nothing can write.
  Bytes orphan = good;
  size_t subs = BlockAt(orphan, WordAt(orphan, 4));
  ASSERT_EQ(WordAt(orphan, subs), 1u);
  PutWord(orphan, subs + 4, 0);
  orphan.resize(subs + 8);
  err_ClearAll(nullptr);
  EXPECT_EQ(Restore(orphan), nullptr);
  EXPECT_EQ(testkit::NewestError(), kMsgBadRecordBlock);
  sub->ShakeTag();
}

TEST_F(RecordStreamerTest, TruncatedStreamsAreRefused) {
  TagRef* r = Filled<NVectorInt>(1);
  Bytes b = Archive(r);
  for (size_t cut : {size_t(3), size_t(20), b.size() - 1}) {
    Bytes part(b.begin(), b.begin() + cut);
    EXPECT_EQ(Restore(part), nullptr) << cut;
  }
  r->ShakeTag();
}

}  // namespace
