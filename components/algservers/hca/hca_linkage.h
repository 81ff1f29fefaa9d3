#pragma once
// Agglomerative clustering in double precision: the distances of the objects (rows of a matrix),
// the seven linkages and the merge list with the groups named by their representatives.
// Single linkage is Prim's minimum spanning tree with distances made on the fly (O(n) memory);
// complete, group average and incremental (Ward) are reducible and their group distances depend
// on the groups alone, so they run the nearest-neighbour chain, its merges then ordered by
// height; centroid and median can invert, and flexible's distances depend on the order of the
// merges that made the groups (a chain that joins in another order than the heights gives other
// values), so these three run the generic algorithm with a priority queue of nearest neighbours,
// their merges in agglomeration order. Ward, centroid and median work on squared distances and report square
// roots. Every function may throw std::bad_alloc.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <Eigen/Dense>

namespace hca {

// The codes of the linkage option.
enum Linkage : uint32_t {
  kSingle = 0,
  kCentroid = 1,
  kComplete = 2,
  kIncremental = 3,
  kMedian = 4,
  kGroupAverage = 5,
  kFlexible = 6,
  kLinkageCount = 7,
};

// One merge: the larger and the smaller 1-based representative (smallest object id) of the two
// groups joined, the size of the new group and its height.
struct Merge {
  uint32_t high;
  uint32_t low;
  uint32_t size;
  double height;
};

// One join as an algorithm finds it: two object ids (from 0) lying in the groups joined, the
// height, and the key the joins are ordered by.
struct Join {
  uint32_t a;
  uint32_t b;
  double height;
  double key;
};

// Ward, centroid and median keep squared distances.
bool UsesSquaredDistances(Linkage linkage);

// The Lance-Williams distance of group k to the union of groups i and j (sizes ni, nj, nk) from
// the distances before the merge.
double LanceWilliams(Linkage linkage, double dki, double dkj, double dij, double ni, double nj, double nk);

// The squared Euclidean distance of two objects of len values, summed in four lanes so the
// compiler can keep them in vector registers.
inline double SquaredDistance(const double* a, const double* b, Eigen::Index len) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  Eigen::Index k = 0;
  for (; k + 4 <= len; k += 4) {
    const double d0 = a[k] - b[k], d1 = a[k + 1] - b[k + 1], d2 = a[k + 2] - b[k + 2], d3 = a[k + 3] - b[k + 3];
    s0 += d0 * d0, s1 += d1 * d1, s2 += d2 * d2, s3 += d3 * d3;
  }
  for (; k < len; ++k) s0 += (a[k] - b[k]) * (a[k] - b[k]);
  return (s0 + s1) + (s2 + s3);
}

// The distances of every pair i < j of the rows of objects, row after row (pair (i, j) at
// TriangleIndex(n, i, j)); squared when asked.
std::vector<double> CondensedDistances(const Eigen::MatrixXd& objects, bool squared);
inline size_t TriangleIndex(size_t n, size_t i, size_t j) { return i * (2 * n - i - 1) / 2 + (j - i - 1); }

// Bytes of working memory a linkage needs for n objects of d values; SIZE_MAX when that
// does not fit a size_t.
size_t WorkBytes(size_t n, size_t d, Linkage linkage);

// The joins of each family; n = rows of the objects, at least 2. The triangle is overwritten.
std::vector<Join> PrimJoins(const Eigen::MatrixXd& objects);
std::vector<Join> ChainJoins(std::vector<double>& triangle, size_t n, Linkage linkage);
std::vector<Join> GenericJoins(std::vector<double>& triangle, size_t n, Linkage linkage);

// Joins ordered stably by key, named by representatives through union-find.
std::vector<Merge> LabelJoins(std::vector<Join> joins, size_t n, bool orderByKey);

// The whole merge list (n - 1 merges) of the rows of objects; empty below two rows.
std::vector<Merge> Agglomerate(const Eigen::MatrixXd& objects, Linkage linkage);

}  // namespace hca
