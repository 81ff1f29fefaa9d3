#pragma once
// Plain-text diagnostic dumps of values, written in text mode (CR LF line ends). Each writes
// nothing for a null value or when the file cannot be opened, and answers whether it wrote. n
// limits the lines written when 0 < n <= the count, else everything is written.
#include "platform/kernel/types.h"
#include "velmar/velmar_api.h"

class Matrix;
class Vector;
class DataBitmap;
class NMark;

VELMAR_API bool WriteMatrixToFile(const char* path, Matrix* M, ULONG n);
VELMAR_API bool WriteVectorToFile(const char* path, Vector* v, ULONG n);
VELMAR_API bool WriteBitmapToFile(const char* path, DataBitmap* b, ULONG n);
VELMAR_API bool WriteNMarkToFile(const char* path, NMark* m, ULONG n);
