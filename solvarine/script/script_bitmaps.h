#pragma once
// The exclusion bitmaps of a script ('C', 'R' inline; 'V', 'S' from bitmap files; bits counted
// from 1, a set bit excluding its variable or sample) and the subset made of them ('E').
#include <string>

#include "platform/kernel/types.h"

class DataBitmap;

// Lets go of bitmap and makes a new one of length clear bits, setting bit n for each '1' at
// position n of text. False at the first character that is neither '0' nor '1' (the bits read
// so far stay set).
bool PopulateBitmap(DataBitmap*& bitmap, const char* text, ULONG length);
// A bitmap as long as the file has characters, held for the caller; null after posting
// "Unable to open Bitmap file in script." or "Invalid character in Bitmap file.".
DataBitmap* LoadBitmapFile(const char* path);
// The subset of that name over the bitmaps, a missing one made all clear at the data's size and
// kept in its place; its handle, or 0xFFFFFFFF after posting why (a bitmap of the wrong size).
ULONG CreateExclusionSet(const char* name, DataBitmap*& columns, DataBitmap*& rows);
