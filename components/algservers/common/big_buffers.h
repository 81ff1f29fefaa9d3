#pragma once
// Tables of millions of values are touched first right after they are allocated, and on a
// virtual machine each 4 KB page of a fresh allocation costs a fault of its own. Advising huge
// pages for such a buffer before its first touch makes the faults 512 times fewer; the values
// and their layout are not affected, and a refused advice changes nothing.
#include <Eigen/Dense>

// Below this many bytes the advice is not worth a system call.
constexpr size_t kBigBufferBytes = size_t(8) << 20;

void AdviseHugePages(void* data, size_t bytes);

// m resized to rows by cols, its store advised before anything is written to it.
inline void ResizeBig(Eigen::MatrixXd& m, Eigen::Index rows, Eigen::Index cols) {
  m.resize(rows, cols);
  AdviseHugePages(m.data(), size_t(m.size()) * sizeof(double));
}
