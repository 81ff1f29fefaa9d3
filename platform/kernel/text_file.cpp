/*
 * Opens files and, for modes with a 't', puts a translating stream over a binary one. OpenFile
 * builds both layers with fopencookie, after which the C library calls the functions here whenever
 * the outer stream is read, written, moved or closed. Closing the outer stream also closes the
 * inner one and frees the shared state.
 */
#include "platform/kernel/text_file.h"

#include <cstring>
#include <string>

namespace platform {
namespace {

// The underlying stream is binary; the cookie stream on top translates line ends. A CR read at
// the end of one chunk is held back until the next byte shows whether an LF follows.
struct TextStream {
  std::FILE* file;
  int heldCr = 0;
};

ssize_t readText(void* cookie, char* out, size_t size) {
  auto* s = static_cast<TextStream*>(cookie);
  size_t n = 0;
  while (n < size) {
    int c = s->heldCr ? '\r' : std::fgetc(s->file);
    s->heldCr = 0;
    if (c == EOF) break;
    if (c == '\r') {
      // Peeking at the next byte merges a CR LF pair even when only one byte of room is left in
      // out; a byte other than LF is pushed back for the next round.
      int next = std::fgetc(s->file);
      if (next == '\n') {
        c = '\n';
      } else if (next != EOF) {
        std::ungetc(next, s->file);
      }
    }
    out[n++] = static_cast<char>(c);
  }
  return static_cast<ssize_t>(n);
}

ssize_t writeText(void* cookie, const char* in, size_t size) {
  auto* s = static_cast<TextStream*>(cookie);
  for (size_t i = 0; i < size; ++i) {
    if (in[i] == '\n' && std::fputc('\r', s->file) == EOF) return i ? static_cast<ssize_t>(i) : -1;
    if (std::fputc(in[i], s->file) == EOF) return i ? static_cast<ssize_t>(i) : -1;
  }
  // Counts the bytes taken from the caller, not the CRs added: "a\nb" puts four bytes in the file
  // and answers 3.
  return static_cast<ssize_t>(size);
}

int seekText(void* cookie, off64_t* offset, int whence) {
  auto* s = static_cast<TextStream*>(cookie);
  s->heldCr = 0;
  if (std::fseek(s->file, static_cast<long>(*offset), whence) != 0) return -1;
  *offset = std::ftell(s->file);
  return 0;
}

int closeText(void* cookie) {
  auto* s = static_cast<TextStream*>(cookie);
  int rc = std::fclose(s->file);
  delete s;
  return rc;
}

}  // namespace

std::FILE* OpenFile(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  std::string m = mode;
  size_t t = m.find('t');
  if (t == std::string::npos) return std::fopen(path, mode);
  m.erase(t, 1);
  // The inner stream must not translate by itself, so "wt" becomes "wb" and "r+t" becomes "r+b".
  if (m.find('b') == std::string::npos) m += 'b';
  std::FILE* file = std::fopen(path, m.c_str());
  if (!file) return nullptr;
  auto* stream = new TextStream{file};
  std::FILE* text = fopencookie(stream, m.c_str(), {readText, writeText, seekText, closeText});
  // Without an outer stream closeText will not run, so both the file and its state are given up
  // here.
  if (!text) {
    std::fclose(file);
    delete stream;
  }
  return text;
}

}  // namespace platform
