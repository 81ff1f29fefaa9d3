#pragma once
// The servers run OpenBLAS on one thread: more were slower for every decomposition shape
// measured, and a workbench runs several servers side by side.

// The thread count OpenBLAS was given when the library loaded (1).
int ServerBlasThreads();
