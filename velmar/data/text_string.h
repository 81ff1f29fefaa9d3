#pragma once
// The text value of the data model (result names, cell error messages, expressions, enumeration
// entries): a character buffer holding a NUL-terminated text. The element count is at least the
// length + 1; elements past the first NUL are spare. Archived as the character buffer.
#include "platform/kernel/types.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/containers/buffer.h"
#include "velmar/velmar_api.h"

class VELMAR_API TextString : public Buffer<char> {
 public:
  explicit TextString(UINT n = 0, UINT step = 1);
  explicit TextString(const char* const text, UINT step = 1);
  explicit TextString(TextString* other);
  // The instantiator's form: an empty text restored from the entry's archive block.
  TextString(const unsigned char* typeField, BoundedReader& block);
  ~TextString() override;
  TextString(const TextString&) = delete;
  TextString& operator=(const TextString&) = delete;

  void Init();

  char* Text() const { return items_; }
  UINT Length() const;
  void SetLength(UINT n, char fill);

  void Set(char ch);
  void Set(const char* text);
  void Set(const char* text, UINT n);
  void Set(TextString& other) { Set(other.Text()); }
  void SetCharTruncated(const char* text, ULONG max, char mark);

  void Append(char ch);
  void Append(const char* text);
  void Append(const char* text, UINT n);
  void Append(TextString& other) { Append(other.Text()); }

  // Refused (declared index error, text unchanged) for a position beyond the element count.
  bool Insert(const char* text, UINT position);
  void Remove(UINT n, UINT position);

  bool IsEqual(const char* text) const;
  bool IsEqual(TextString& other) const;

  // From i_malloc, as for every value: a blank followed by the text.
  char* GetLogText() override;
  // False for a value that is not a text.
  bool operator==(DataType& other) override;
  // Refuses (declared error, false, text and reader unchanged) a block whose characters hold no
  // terminator, on top of the buffer's own checks.
  bool Restore(BoundedReader& in) override;
  using Buffer<char>::Restore;

 private:
  // The element count becomes exactly n + 1 and the first n characters of text, then a NUL.
  void Assign(const char* text, UINT n);
  void AppendRun(const char* text, UINT n);
};

// Advances cursor past key and appends replacement to out.
VELMAR_API TextString& ReplaceKey(char*& cursor, TextString& out, const char* key, const char* replacement);
// cursor stands on a backslash: appends the character its escape names and advances by two.
VELMAR_API TextString& ReplaceSlash(char*& cursor, TextString& out);
