// vecsum-peers: the two sums of vecsum-bench (a + b, and the ten-term
// a + b + c + c + b + b + a + c + b + a added from the left) written with the
// ZKR expression templates, with four other libraries of the same kind (Eigen,
// std::valarray, xtensor, Armadillo), as a plain loop over raw pointers and as
// a hand-written AVX2 kernel, timed side by side.
//
// Two protocols time every cell (sum, size), taking turns. Protocol 1: many
// trials, each running every contender once, in an order that rotates from
// trial to trial, so that a disturbance of the machine hits all of them alike;
// a trial times about a million elements' worth of repetitions with the
// time-stamp counter, after an untimed eighth of that; the figure of a cell is
// the median over its trials in TSC cycles per element, with the interquartile
// range as its spread. Protocol 2: a few rounds of one long stretch (10 ms)
// per contender, timed with the system's monotonic clock; its figures are
// printed beside protocol 1's as a check of the figures themselves. The ratio
// of the core clock to the counter (a chain of dependent additions) turns the
// assumed per-cycle throughput of the core into a floor per element, and every
// figure is also shown as a percentage of that floor. Every result is checked
// after its cell, and the order of the additions of every contender is checked
// bit for bit on random operands: a wrong result ends the program with status
// 1.
//
// Usage: vecsum-peers [--trials N] [--rounds N] [--core K] (--help)

#include "expressions/VectorAddition.h"
#include "library/containers/Vector.h"
#include "library/containers/VectorView.h"
#include "programs/common/CommandLine.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// Where buffers go. Every allocation through operator new starts a fixed
// number of bytes past a 4 KiB page boundary, `placementOffset`, a multiple of
// 64, so every buffer starts on a cache line. The four buffers of every
// contender are placed alike (see Placed below): the result on a page
// boundary, a, b and c 1024, 1088 and 1152 bytes past one; everything else
// (the vector objects with their pointers and sizes, the contenders) 2048
// bytes past one. A load that shares its address bits 0 to 11 with a store
// still in flight waits for it ("4K aliasing"). With this layout, at sizes up
// to 100 no store into a result shares them with a load of the next
// repetition, neither of an operand nor of the pointer and size that the next
// repetition starts from; in longer vectors, a store shares them only with
// loads of operands 368 to 384 elements further on, more than is ever in
// flight. Left to the allocator, the layout changes from one contender to the
// next, and so would their times: by up to a factor of two at sizes 510 and
// 515, and of 1.5 at size 10.
namespace {
constexpr std::size_t Page = 4096;
std::size_t placementOffset = 2048;

void* allocate(std::size_t size) {
   const std::size_t offset = placementOffset;
   // At least one cache line before the buffer holds the block's address.
   const std::size_t lead = offset >= 64 ? offset : Page + offset;
   const std::size_t total = (lead + size + Page - 1) / Page * Page;
   char* block = static_cast<char*>(std::aligned_alloc(Page, total));
   if (block == nullptr)
      throw std::bad_alloc();
   char* buffer = block + lead;
   reinterpret_cast<char**>(buffer)[-1] = block;
   return buffer;
}

void release(void* buffer) noexcept {
   if (buffer != nullptr)
      std::free(static_cast<char**>(buffer)[-1]);
}
} // namespace

void* operator new(std::size_t size) {
   return allocate(size);
}
void* operator new[](std::size_t size) {
   return allocate(size);
}
void operator delete(void* buffer) noexcept {
   release(buffer);
}
void operator delete[](void* buffer) noexcept {
   release(buffer);
}
void operator delete(void* buffer, std::size_t) noexcept {
   release(buffer);
}
void operator delete[](void* buffer, std::size_t) noexcept {
   release(buffer);
}

namespace {
// The element storage of xtensor containers comes from operator new too.
template <typename T>
struct PlacedAllocator {
   using value_type = T;
   PlacedAllocator() = default;
   template <typename U>
   PlacedAllocator(const PlacedAllocator<U>&) {}
   T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
   void deallocate(T* p, std::size_t) { ::operator delete(p); }
   template <typename U>
   bool operator==(const PlacedAllocator<U>&) const {
      return true;
   }
   template <typename U>
   bool operator!=(const PlacedAllocator<U>&) const {
      return false;
   }
};
} // namespace

#define XTENSOR_DEFAULT_ALLOCATOR(T) PlacedAllocator<T>
#include <Eigen/Core>
#include <armadillo>
#include <xtensor/xnoalias.hpp>
#include <xtensor/xtensor.hpp>

#include <immintrin.h>
#include <sched.h>
#include <time.h>
#include <x86intrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <valarray>
#include <vector>

namespace {

#define NOINLINE __attribute__((noinline))

// Outside the element loops, after each repetition: the compiler must assume
// that any memory may have been read or changed, so it neither drops a
// repetition nor merges two, and reloads every operand pointer.
inline void barrier() {
   asm volatile("" ::: "memory");
}

std::uint64_t readTsc() {
   _mm_lfence();
   const std::uint64_t t = __rdtsc();
   _mm_lfence();
   return t;
}

// Buffer `which` of a contender (0, 1, 2: a, b, c; 3: the result): what is
// allocated through operator new while a Placed lives lands at its place.
constexpr std::size_t Offsets[4] = {1024, 1088, 1152, 0};

class Placed {
public:
   explicit Placed(int which)
       : saved(placementOffset) {
      placementOffset = Offsets[which];
   }
   ~Placed() { placementOffset = saved; }
   Placed(const Placed&) = delete;
   Placed& operator=(const Placed&) = delete;

private:
   std::size_t saved;
};

// A buffer of n doubles at the place of buffer `which`.
std::unique_ptr<double[]> placedBuffer(int which, int n) {
   const Placed place(which);
   return std::unique_ptr<double[]>(new double[n]);
}

constexpr double FillA = 1.5, FillB = 3.0, FillC = 25.0;
constexpr int Sizes[] = {10, 100, 510, 515, 2000, 5000};
constexpr int SizeCount = sizeof(Sizes) / sizeof(Sizes[0]);
enum Sum { Two, Ten };
constexpr const char* SumNames[] = {"sum of 2 vectors (a + b)",
                                    "sum of 10 vectors (a + b + c + c + b + b + a + c + b + a)"};

// The reference: one element after the other, strictly from the left.
double reference(Sum sum, double a, double b, double c) {
   return sum == Two ? a + b : a + b + c + c + b + b + a + c + b + a;
}

class Contender {
public:
   explicit Contender(bool isPeer)
       : isPeer(isPeer) {}
   virtual ~Contender() = default;
   virtual void run(Sum sum, long repetitions) = 0;
   // Element storage of a, b, c and the result, n elements each.
   virtual double* buffer(int which) = 0;
   const bool isPeer; // one of the four other libraries
};

// ZKR: views of the library's vectors, the expression formed anew in every
// repetition and evaluated by evaluateFor.
using ZkrVector = ZKR::Containers::Vector<double, ZKR::Devices::Host, int>;
using ZkrView = ZKR::Containers::VectorView<double, ZKR::Devices::Host, int>;

ZkrView viewOf(ZkrVector& v) {
   return ZkrView(v.getData(), v.getSize());
}

NOINLINE void zkrTwo(ZkrVector& a, ZkrVector& b, ZkrVector& r, long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      ZkrView out = viewOf(r);
      out.evaluateFor(viewOf(a) + viewOf(b));
      barrier();
   }
}

NOINLINE void zkrTen(ZkrVector& a, ZkrVector& b, ZkrVector& c, ZkrVector& r, long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      ZkrView out = viewOf(r);
      const ZkrView va = viewOf(a), vb = viewOf(b), vc = viewOf(c);
      out.evaluateFor(va + vb + vc + vc + vb + vb + va + vc + vb + va);
      barrier();
   }
}

class Zkr : public Contender {
public:
   explicit Zkr(int n)
       : Contender(false) {
      // Only the elements are placed; the vectors themselves stay with the
      // other small objects.
      for (int j = 0; j < 4; ++j) {
         const Placed place(j);
         v[j].setSize(n);
      }
   }
   void run(Sum sum, long repetitions) override {
      if (sum == Two)
         zkrTwo(v[0], v[1], v[3], repetitions);
      else
         zkrTen(v[0], v[1], v[2], v[3], repetitions);
   }
   double* buffer(int which) override { return v[which].getData(); }

private:
   ZkrVector v[4];
};

// The four peer libraries add their vectors with + alike; they differ in how
// their vectors are made over placed buffers and in how an expression is
// stored into the result, which a Library class gives (Vector, make, store,
// data). One kernel per sum serves them all, instantiated and kept out of line
// once per library.
template <typename Library, typename Vector>
NOINLINE void peerTwo(const Vector& a, const Vector& b, Vector& r, long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      Library::store(r, a + b);
      barrier();
   }
}

template <typename Library, typename Vector>
NOINLINE void peerTen(const Vector& a, const Vector& b, const Vector& c, Vector& r,
                      long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      Library::store(r, a + b + c + c + b + b + a + c + b + a);
      barrier();
   }
}

template <typename Library>
class Peer : public Contender {
public:
   explicit Peer(int n)
       : Contender(true) {
      for (int j = 0; j < 4; ++j)
         v[j] = Library::make(j, n, storage[j]);
   }
   void run(Sum sum, long repetitions) override {
      if (sum == Two)
         peerTwo<Library>(*v[0], *v[1], *v[3], repetitions);
      else
         peerTen<Library>(*v[0], *v[1], *v[2], *v[3], repetitions);
   }
   double* buffer(int which) override { return Library::data(*v[which]); }

private:
   // Placed element storage, for the libraries that take it from outside.
   std::unique_ptr<double[]> storage[4];
   std::unique_ptr<typename Library::Vector> v[4];
};

// Eigen: VectorXd, assignment without the temporary that aliasing would need.
// The vectors are Maps of VectorXd over placed buffers (a VectorXd allocates
// with malloc, out of reach of the placement); the evaluation is the same as
// that of VectorXd, aligned loads and stores included.
struct EigenLibrary {
   using Vector = Eigen::Map<Eigen::VectorXd, Eigen::Aligned64>;
   static std::unique_ptr<Vector> make(int which, int n, std::unique_ptr<double[]>& storage) {
      storage = placedBuffer(which, n);
      return std::make_unique<Vector>(storage.get(), n);
   }
   template <typename Expression>
   static void store(Vector& r, const Expression& e) {
      r.noalias() = e;
   }
   static double* data(Vector& v) { return v.data(); }
};

// std::valarray: its own expression templates (libstdc++); its elements are
// allocated while the placement is set.
struct ValarrayLibrary {
   using Vector = std::valarray<double>;
   static std::unique_ptr<Vector> make(int which, int n, std::unique_ptr<double[]>&) {
      auto v = std::make_unique<Vector>();
      const Placed place(which);
      v->resize(n);
      return v;
   }
   template <typename Expression>
   static void store(Vector& r, const Expression& e) {
      r = e;
   }
   static double* data(Vector& v) { return &v[0]; }
};

// xtensor with its xsimd kernels; noalias, as for Eigen.
struct XtensorLibrary {
   using Vector = xt::xtensor<double, 1>;
   static std::unique_ptr<Vector> make(int which, int n, std::unique_ptr<double[]>&) {
      auto v = std::make_unique<Vector>();
      const Placed place(which);
      *v = Vector::from_shape({static_cast<std::size_t>(n)});
      return v;
   }
   template <typename Expression>
   static void store(Vector& r, const Expression& e) {
      xt::noalias(r) = e;
   }
   static double* data(Vector& v) { return v.data(); }
};

// Armadillo: vec over placed buffers (its own allocator uses posix_memalign,
// and in-object storage up to 16 elements), fixed in size.
struct ArmadilloLibrary {
   using Vector = arma::vec;
   static std::unique_ptr<Vector> make(int which, int n, std::unique_ptr<double[]>& storage) {
      storage = placedBuffer(which, n);
      return std::make_unique<Vector>(storage.get(), n, false, true);
   }
   template <typename Expression>
   static void store(Vector& r, const Expression& e) {
      r = e;
   }
   static double* data(Vector& v) { return v.memptr(); }
};

// Raw pointers and a size, for the plain loop and the AVX2 kernel.
struct Raw {
   double* a;
   double* b;
   double* c;
   double* r;
   int n;
};

NOINLINE void loopTwo(const Raw& s, long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      const double* a = s.a;
      const double* b = s.b;
      double* r = s.r;
      const int n = s.n;
      for (int i = 0; i < n; ++i)
         r[i] = a[i] + b[i];
      barrier();
   }
}

NOINLINE void loopTen(const Raw& s, long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      const double* a = s.a;
      const double* b = s.b;
      const double* c = s.c;
      double* r = s.r;
      const int n = s.n;
      for (int i = 0; i < n; ++i)
         r[i] = a[i] + b[i] + c[i] + c[i] + b[i] + b[i] + a[i] + c[i] + b[i] + a[i];
      barrier();
   }
}

// The AVX2 kernel: four registers of four doubles per step, then
// straight-line code for the 0 to 15 elements left, a test for each bit of
// their count: two registers, one register, one 128-bit register, one
// element. No masked loads or stores (slow on some processors), no loop in
// the remainder; the additions in the order of the sum.
inline __m256d two(__m256d a, __m256d b) {
   return _mm256_add_pd(a, b);
}

inline __m256d ten(__m256d a, __m256d b, __m256d c) {
   __m256d s = _mm256_add_pd(a, b);
   s = _mm256_add_pd(s, c);
   s = _mm256_add_pd(s, c);
   s = _mm256_add_pd(s, b);
   s = _mm256_add_pd(s, b);
   s = _mm256_add_pd(s, a);
   s = _mm256_add_pd(s, c);
   s = _mm256_add_pd(s, b);
   return _mm256_add_pd(s, a);
}

inline __m128d two(__m128d a, __m128d b) {
   return _mm_add_pd(a, b);
}

inline __m128d ten(__m128d a, __m128d b, __m128d c) {
   __m128d s = _mm_add_pd(a, b);
   s = _mm_add_pd(s, c);
   s = _mm_add_pd(s, c);
   s = _mm_add_pd(s, b);
   s = _mm_add_pd(s, b);
   s = _mm_add_pd(s, a);
   s = _mm_add_pd(s, c);
   s = _mm_add_pd(s, b);
   return _mm_add_pd(s, a);
}

// Element i on of the 2-vector sum, 4, 2 or 1 elements.
struct TwoTerms {
   const double* a;
   const double* b;
   double* r;
   void four(int i) const {
      _mm256_storeu_pd(r + i, two(_mm256_loadu_pd(a + i), _mm256_loadu_pd(b + i)));
   }
   void pair(int i) const { _mm_storeu_pd(r + i, two(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i))); }
   void one(int i) const { _mm_store_sd(r + i, two(_mm_load_sd(a + i), _mm_load_sd(b + i))); }
};

struct TenTerms {
   const double* a;
   const double* b;
   const double* c;
   double* r;
   void four(int i) const {
      _mm256_storeu_pd(r + i,
                       ten(_mm256_loadu_pd(a + i), _mm256_loadu_pd(b + i), _mm256_loadu_pd(c + i)));
   }
   void pair(int i) const {
      _mm_storeu_pd(r + i, ten(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i), _mm_loadu_pd(c + i)));
   }
   void one(int i) const {
      _mm_store_sd(r + i, ten(_mm_load_sd(a + i), _mm_load_sd(b + i), _mm_load_sd(c + i)));
   }
};

template <typename Terms>
inline void avx2(const Terms& t, int n) {
   int i = 0;
   for (; i + 16 <= n; i += 16) {
      t.four(i);
      t.four(i + 4);
      t.four(i + 8);
      t.four(i + 12);
   }
   if (n & 8) {
      t.four(i);
      t.four(i + 4);
      i += 8;
   }
   if (n & 4) {
      t.four(i);
      i += 4;
   }
   if (n & 2) {
      t.pair(i);
      i += 2;
   }
   if (n & 1)
      t.one(i);
}

NOINLINE void avx2Two(const Raw& s, long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      avx2(TwoTerms{s.a, s.b, s.r}, s.n);
      barrier();
   }
}

NOINLINE void avx2Ten(const Raw& s, long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      avx2(TenTerms{s.a, s.b, s.c, s.r}, s.n);
      barrier();
   }
}

class RawContender : public Contender {
public:
   RawContender(int n, bool avx2)
       : Contender(false)
       , avx2(avx2) {
      for (int j = 0; j < 4; ++j)
         storage[j] = placedBuffer(j, n);
      raw = Raw{storage[0].get(), storage[1].get(), storage[2].get(), storage[3].get(), n};
   }
   void run(Sum sum, long repetitions) override {
      if (avx2)
         sum == Two ? avx2Two(raw, repetitions) : avx2Ten(raw, repetitions);
      else
         sum == Two ? loopTwo(raw, repetitions) : loopTen(raw, repetitions);
   }
   double* buffer(int which) override { return storage[which].get(); }

private:
   bool avx2;
   std::unique_ptr<double[]> storage[4];
   Raw raw;
};

enum Who { ZKR_ET, EIGEN, VALARRAY, XTENSOR, ARMADILLO, LOOP, AVX2, Count };
const char* const Names[Count] = {
    "ZKR VectorAddition", "Eigen VectorXd", "std::valarray", "xtensor",
    "Armadillo vec",      "plain loop",     "AVX2 kernel"};

std::unique_ptr<Contender> make(Who who, int n) {
   switch (who) {
   case ZKR_ET:
      return std::make_unique<Zkr>(n);
   case EIGEN:
      return std::make_unique<Peer<EigenLibrary>>(n);
   case VALARRAY:
      return std::make_unique<Peer<ValarrayLibrary>>(n);
   case XTENSOR:
      return std::make_unique<Peer<XtensorLibrary>>(n);
   case ARMADILLO:
      return std::make_unique<Peer<ArmadilloLibrary>>(n);
   case LOOP:
      return std::make_unique<RawContender>(n, false);
   default:
      return std::make_unique<RawContender>(n, true);
   }
}

// Where a buffer starts: its byte offset in its 4 KiB page, and its alignment
// (the largest power of two that divides its address, up to 64).
std::string placeOf(const void* p) {
   const auto address = reinterpret_cast<std::uintptr_t>(p);
   int alignment = 1;
   while (alignment < 64 && address % (2 * alignment) == 0)
      alignment *= 2;
   return std::to_string(address % Page) + " (" + std::to_string(alignment) + ")";
}

[[noreturn]] void fail(const std::string& message) {
   std::fprintf(stderr, "vecsum-peers: FAILED: %s\n", message.c_str());
   std::exit(1);
}

// The median and the interquartile range of some samples.
struct Cell {
   double median = 0, spread = 0; // spread: interquartile range / median
};

Cell summarise(std::vector<double> samples) {
   if (samples.empty())
      return Cell{};
   std::sort(samples.begin(), samples.end());
   const std::size_t m = samples.size();
   const double median = m % 2 ? samples[m / 2] : (samples[m / 2 - 1] + samples[m / 2]) / 2;
   const double q1 = samples[m / 4], q3 = samples[(3 * m) / 4 < m ? (3 * m) / 4 : m - 1];
   return Cell{median, median > 0 ? (q3 - q1) / median : 0};
}

struct Options {
   int trials = 201;
   int rounds = 5;
   int core = -1;
};

// Idle time of every core so far, from /proc/stat (empty if unreadable).
std::vector<long long> idleTimes() {
   std::vector<long long> idle;
   std::FILE* stat = std::fopen("/proc/stat", "r");
   if (stat == nullptr)
      return idle;
   char line[512];
   while (std::fgets(line, sizeof line, stat) != nullptr) {
      int cpu = 0;
      long long user, nice, system, idleTime;
      if (std::sscanf(line, "cpu%d %lld %lld %lld %lld", &cpu, &user, &nice, &system, &idleTime) ==
              5 &&
          cpu >= 0 && cpu < CPU_SETSIZE) {
         idle.resize(std::max<std::size_t>(idle.size(), cpu + 1), -1);
         idle[cpu] = idleTime;
      }
   }
   std::fclose(stat);
   return idle;
}

// The core, among those this process may use, that was idle the longest
// during a quarter of a second; the current one if that cannot be told.
int quietestCore() {
   cpu_set_t allowed;
   CPU_ZERO(&allowed);
   sched_getaffinity(0, sizeof(allowed), &allowed);
   const std::vector<long long> before = idleTimes();
   timespec pause{0, 250000000};
   nanosleep(&pause, nullptr);
   const std::vector<long long> after = idleTimes();
   int best = sched_getcpu();
   long long bestIdle = -1;
   for (std::size_t cpu = 0; cpu < before.size() && cpu < after.size(); ++cpu) {
      if (!CPU_ISSET(cpu, &allowed) || before[cpu] < 0 || after[cpu] < 0)
         continue;
      if (after[cpu] - before[cpu] > bestIdle) {
         bestIdle = after[cpu] - before[cpu];
         best = static_cast<int>(cpu);
      }
   }
   return best;
}

// Pins the process to one core: the given one, or the quietest.
int pin(int core) {
   if (core < 0)
      core = quietestCore();
   cpu_set_t set;
   CPU_ZERO(&set);
   CPU_SET(core, &set);
   if (core < 0 || sched_setaffinity(0, sizeof(set), &set) != 0)
      fail("cannot pin the process to core " + std::to_string(core));
   return core;
}

// The core clock over the time-stamp counter: a chain of dependent
// additions, one per core cycle, timed with the counter. The highest of a few
// readings (an interruption only lowers one).
double coreClockOverTsc() {
   constexpr long steps = 200000; // of 64 additions each: about 13 million core cycles
   double best = 0;
   for (int attempt = 0; attempt < 5; ++attempt) {
      std::uint64_t x = 0;
      const std::uint64_t start = readTsc();
      for (long k = 0; k < steps; ++k)
         asm volatile(".rept 64\n\taddq $1, %0\n\t.endr" : "+r"(x));
      const std::uint64_t stop = readTsc();
      best = std::max(best, 64.0 * steps / static_cast<double>(stop - start));
   }
   return best;
}

double seconds() {
   timespec t{};
   clock_gettime(CLOCK_MONOTONIC_RAW, &t);
   return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Time-stamp-counter ticks per second of the system's monotonic clock, over
// a tenth of a second.
double tscPerSecond() {
   const double t0 = seconds();
   const std::uint64_t c0 = readTsc();
   double t1 = t0;
   while (t1 - t0 < 0.1)
      t1 = seconds();
   const std::uint64_t c1 = readTsc();
   return static_cast<double>(c1 - c0) / (t1 - t0);
}

// What one core does per cycle, as assumed for the floor: 256-bit vectors of
// four doubles; two vector loads and one vector store, and two vector
// additions, per cycle, from L1.
constexpr double LoadsPerCycle = 2, StoresPerCycle = 1, AddsPerCycle = 2, DoublesPerVector = 4;

// The least core cycles per element of a sum with the operands in L1: its
// distinct operand loads, its store and its additions per element, each over
// what the core does of them per cycle; the largest of the three bounds.
double floorCoreCycles(Sum sum) {
   const double loads = sum == Two ? 2 : 3; // a, b (and c): each read once per element
   const double adds = sum == Two ? 1 : 9;
   return std::max({loads / (LoadsPerCycle * DoublesPerVector),
                    1 / (StoresPerCycle * DoublesPerVector),
                    adds / (AddsPerCycle * DoublesPerVector)});
}

// Protocol 1: many trials per cell, each running every contender once in an
// order that rotates from trial to trial; a trial times about
// ElementsPerTrial elements after an untimed warm-up of an eighth of that.
constexpr long ElementsPerTrial = 1000000;
// Protocol 2: per round, one long stretch of about StretchSeconds per
// contender, in the reverse rotation, timed with the system's monotonic clock.
constexpr double StretchSeconds = 0.01;

// The best of the other contenders (the four peers and the plain loop) in a
// cell: the lowest median.
int bestOther(const Cell (&cells)[Count]) {
   int best = EIGEN;
   for (int w = EIGEN; w <= LOOP; ++w)
      if (cells[w].median < cells[best].median)
         best = w;
   return best;
}

const char* compiler() {
#if defined(__clang__)
   return "clang++ " __clang_version__;
#elif defined(__GNUC__)
   return "g++ " __VERSION__;
#else
   return "unknown compiler";
#endif
}

} // namespace

int main(int argc, char** argv) {
   Options options;
   vecsum::CommandLine commandLine(
       "vecsum-peers",
       "usage: vecsum-peers [--trials N] [--rounds N] [--core K]\n"
       "\n"
       "Times the 2-vector and the 10-vector sum of vecsum-bench at its six sizes with\n"
       "the ZKR expression templates, Eigen, std::valarray, xtensor, Armadillo, a plain\n"
       "loop and a hand-written AVX2 kernel, side by side, by two protocols; checks every\n"
       "result (exit status 1 when one is wrong) and prints Markdown tables.\n"
       "\n"
       "  --trials N  trials per cell of the first protocol (default 201; a few suffice\n"
       "              to check the results)\n"
       "  --rounds N  rounds per cell of the second protocol, one long stretch per\n"
       "              contender each (default 5; 0 leaves it out)\n"
       "  --core K    the core to run on (default: the one idle the longest during a\n"
       "              quarter of a second)\n"
       "  -h, --help  show this text\n"
       "  --version   show the version\n");
   commandLine.count("--trials", 1, 1000000, options.trials);
   commandLine.count("--rounds", 0, 10000, options.rounds);
   commandLine.count("--core", 0, CPU_SETSIZE - 1, options.core);
   const int status = commandLine.parse(argc, argv);
   if (status != vecsum::CommandLine::proceed)
      return status;
   const int core = pin(options.core);

   const double clockBefore = coreClockOverTsc();
   const double tscHz = tscPerSecond();

   Cell cells[2][SizeCount][Count];  // protocol 1, TSC cycles per element
   Cell second[2][SizeCount][Count]; // protocol 2, TSC cycles per element
   // Trial by trial, ZKR's time over each other contender's in the same trial.
   std::vector<double> ratios[2][SizeCount][Count];
   bool leftToRight[2][Count];
   std::string places[Count]; // of the buffers, size by size
   bool asPlanned[Count];     // every buffer at its planned place
   std::fill(asPlanned, asPlanned + Count, true);
   std::fill(&leftToRight[0][0], &leftToRight[0][0] + 2 * Count, true);

   for (int s = 0; s < SizeCount; ++s) {
      const int n = Sizes[s];
      std::unique_ptr<Contender> contenders[Count];
      for (int w = 0; w < Count; ++w) {
         contenders[w] = make(static_cast<Who>(w), n);
         std::string line = std::to_string(n) + ":";
         for (int j = 0; j < 4; ++j) {
            const double* p = contenders[w]->buffer(j);
            line += (j ? " / " : " ") + placeOf(p);
            asPlanned[w] = asPlanned[w] && reinterpret_cast<std::uintptr_t>(p) % Page == Offsets[j];
         }
         places[w] += (places[w].empty() ? "" : "; ") + line;
      }

      // The order of the additions, bit for bit: random operands of many
      // magnitudes, against the element-by-element sum from the left.
      std::mt19937_64 random(12345 + n);
      std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
      std::uniform_int_distribution<int> exponent(-30, 30);
      std::vector<double> operands[3];
      for (auto& values : operands) {
         values.resize(n);
         for (double& x : values)
            x = std::ldexp(mantissa(random), exponent(random));
      }
      for (int w = 0; w < Count; ++w) {
         for (int j = 0; j < 3; ++j)
            std::copy(operands[j].begin(), operands[j].end(), contenders[w]->buffer(j));
         for (Sum sum : {Two, Ten}) {
            std::fill_n(contenders[w]->buffer(3), n, std::nan(""));
            contenders[w]->run(sum, 1);
            const double* out = contenders[w]->buffer(3);
            for (int i = 0; i < n; ++i) {
               const double expected =
                   reference(sum, operands[0][i], operands[1][i], operands[2][i]);
               if (std::memcmp(&out[i], &expected, sizeof(double)) != 0)
                  leftToRight[sum][w] = false;
            }
            if (!leftToRight[sum][w] && !contenders[w]->isPeer)
               fail(std::string(Names[w]) + " does not add from the left (" + SumNames[sum] +
                    ", size " + std::to_string(n) + ")");
         }
         std::fill_n(contenders[w]->buffer(0), n, FillA);
         std::fill_n(contenders[w]->buffer(1), n, FillB);
         std::fill_n(contenders[w]->buffer(2), n, FillC);
      }

      const long repetitions = std::max(1L, ElementsPerTrial / n);
      const long warmUp = std::max(1L, repetitions / 8);
      for (Sum sum : {Two, Ten}) {
         for (auto& contender : contenders)
            std::fill_n(contender->buffer(3), n, std::nan(""));
         // The two protocols take turns: the trials of protocol 1 in as many
         // blocks as protocol 2 has rounds, each block followed by one round,
         // so that both sample the same stretch of the machine's load.
         std::vector<double> samples[Count], stretches[Count];
         const int blocks = std::max(1, std::min(options.rounds, options.trials));
         int t = 0;
         for (int block = 0; block < blocks; ++block) {
            for (; t < (block + 1) * options.trials / blocks; ++t) {
               for (int k = 0; k < Count; ++k) {
                  const int w = (k + t) % Count;
                  contenders[w]->run(sum, warmUp);
                  const std::uint64_t start = readTsc();
                  contenders[w]->run(sum, repetitions);
                  const std::uint64_t stop = readTsc();
                  samples[w].push_back(static_cast<double>(stop - start) /
                                       (static_cast<double>(repetitions) * n));
               }
            }
            for (int r = block; r < options.rounds && r < (block + 1) * options.rounds / blocks;
                 ++r) {
               for (int k = 0; k < Count; ++k) {
                  const int w = (2 * Count - 1 - k + r) % Count;
                  // As many repetitions as last StretchSeconds by the trials
                  // so far.
                  const double perRepetition = summarise(samples[w]).median * n / tscHz;
                  const long length = std::max(1L, std::lround(StretchSeconds / perRepetition));
                  contenders[w]->run(sum, std::max(1L, length / 8));
                  const double start = seconds();
                  contenders[w]->run(sum, length);
                  const double stop = seconds();
                  stretches[w].push_back((stop - start) * tscHz /
                                         (static_cast<double>(length) * n));
               }
            }
         }
         for (int w = 0; w < Count; ++w) {
            cells[sum][s][w] = summarise(samples[w]);
            second[sum][s][w] = summarise(stretches[w]);
            for (int trial = 0; trial < options.trials; ++trial)
               ratios[sum][s][w].push_back(samples[ZKR_ET][trial] / samples[w][trial]);
         }

         const double expected = reference(sum, FillA, FillB, FillC);
         for (int w = 0; w < Count; ++w) {
            const double* out = contenders[w]->buffer(3);
            for (int i = 0; i < n; ++i)
               if (out[i] != expected)
                  fail(std::string(Names[w]) + ", " + SumNames[sum] + ", size " +
                       std::to_string(n) + ": element " + std::to_string(i) + " is " +
                       std::to_string(out[i]) + ", expected " + std::to_string(expected));
         }
      }
   }
   const double clockAfter = coreClockOverTsc();
   const double clock = (clockBefore + clockAfter) / 2;

   std::printf(
       "# vecsum-peers\n\n"
       "Compiler: %s. Pinned to core %d. Core clock / time-stamp counter: %.3f before the "
       "measurements, %.3f after (a chain of dependent additions timed with the counter); "
       "the counter runs at %.0f MHz.\n\n"
       "Protocol 1: %d trials per cell; a trial runs every contender once, in an order that "
       "rotates from trial to trial, each timing max(1, %ld / size) repetitions with the "
       "counter after an untimed eighth of that. A figure is the median in TSC cycles per "
       "element, +- the interquartile range in %% of the median. A ratio is the median over "
       "the trials of ZKR's time over the other's in the same trial, +- the interquartile "
       "range of those ratios; the best other contender is the one of Eigen, std::valarray, "
       "xtensor, Armadillo and the plain loop with the lowest median.\n\n"
       "Protocol 2: %d rounds per cell; a round runs every contender once, in the reverse "
       "rotation, for one stretch of about %.0f ms timed with the system's monotonic clock "
       "(converted to counter cycles); a figure is the median over the rounds. The protocols "
       "take turns within a cell: a block of trials, a round, a block of trials, ...\n\n"
       "Floor: the least core cycles per element, assuming per core cycle %.0f vector loads, "
       "%.0f vector store and %.0f vector additions of %.0f doubles each, from L1: 2 vectors: "
       "2 loads, 1 store, 1 addition per element, %.3f core cycles = %.3f TSC cycles; "
       "10 vectors: 3 distinct loads, 1 store, 9 additions, %.3f core cycles = %.3f TSC "
       "cycles (at the mean clock ratio %.3f). %% of floor is floor / figure; at 2000 and 5000 "
       "elements the four vectors (64 and 160 KB) exceed L1 and the figure includes L2 "
       "traffic.\n",
       compiler(), core, clockBefore, clockAfter, tscHz / 1e6, options.trials, ElementsPerTrial,
       options.rounds, 1000 * StretchSeconds, LoadsPerCycle, StoresPerCycle, AddsPerCycle,
       DoublesPerVector, floorCoreCycles(Two), floorCoreCycles(Two) / clock, floorCoreCycles(Ten),
       floorCoreCycles(Ten) / clock, clock);

   int aheadOfOthers = 0, nearKernel = 0, nearKernelSmall = 0, agreeing = 0, compared = 0;
   double worstAgreement = 0;
   std::string worstCell;
   const auto header = [](const char* what) {
      std::printf("\n%s\n\n| contender |", what);
      for (int n : Sizes)
         std::printf(" %d |", n);
      std::printf("\n|---|");
      for (int s = 0; s < SizeCount; ++s)
         std::printf("---|");
      std::printf("\n");
   };
   for (Sum sum : {Two, Ten}) {
      const double floorTsc = floorCoreCycles(sum) / clock;
      std::printf("\n## %s\n", SumNames[sum]);
      header("Protocol 1, median TSC cycles per element:");
      for (int w = 0; w < Count; ++w) {
         std::printf("| %s |", Names[w]);
         for (int s = 0; s < SizeCount; ++s)
            std::printf(" %.3f +-%.0f%% |", cells[sum][s][w].median, 100 * cells[sum][s][w].spread);
         std::printf("\n");
      }
      std::printf("| ZKR / best other |");
      for (int s = 0; s < SizeCount; ++s) {
         const int best = bestOther(cells[sum][s]);
         const Cell ratio = summarise(ratios[sum][s][best]);
         aheadOfOthers += ratio.median <= 1.0;
         std::printf(" %.3f +-%.0f%% (%s) |", ratio.median, 100 * ratio.spread, Names[best]);
      }
      std::printf("\n| ZKR / AVX2 kernel |");
      for (int s = 0; s < SizeCount; ++s) {
         const Cell ratio = summarise(ratios[sum][s][AVX2]);
         if (Sizes[s] == 10)
            nearKernelSmall += ratio.median <= 1.15;
         else
            nearKernel += ratio.median <= 1.05;
         std::printf(" %.3f +-%.0f%% |", ratio.median, 100 * ratio.spread);
      }
      std::printf("\n");

      header("% of floor (protocol 1):");
      for (int w = 0; w < Count; ++w) {
         std::printf("| %s |", Names[w]);
         for (int s = 0; s < SizeCount; ++s)
            std::printf(" %.0f%% |", 100 * floorTsc / cells[sum][s][w].median);
         std::printf("\n");
      }

      if (options.rounds > 0) {
         header("Protocol 2, median TSC cycles per element (protocol 2 / protocol 1):");
         for (int w = 0; w < Count; ++w) {
            std::printf("| %s |", Names[w]);
            for (int s = 0; s < SizeCount; ++s) {
               const double agreement = second[sum][s][w].median / cells[sum][s][w].median;
               ++compared;
               agreeing += std::fabs(agreement - 1) <= 0.05;
               if (std::fabs(agreement - 1) > worstAgreement) {
                  worstAgreement = std::fabs(agreement - 1);
                  worstCell = std::string(Names[w]) + ", " + (sum == Two ? "2" : "10") +
                              " vectors, size " + std::to_string(Sizes[s]);
               }
               std::printf(" %.3f (%.3f) |", second[sum][s][w].median, agreement);
            }
            std::printf("\n");
         }
      }
   }

   std::printf("\n## Buffers and order of additions\n\n"
               "| contender | a / b / c / result: byte offset in a 4 KiB page (alignment in "
               "bytes, up to 64) | adds from the left, bit for bit |\n|---|---|---|\n");
   std::string planned;
   for (int j = 0; j < 4; ++j)
      planned += (j ? " / " : "") + placeOf(reinterpret_cast<const void*>(Offsets[j]));
   planned += " at every size";
   for (int w = 0; w < Count; ++w) {
      const bool both = leftToRight[Two][w] && leftToRight[Ten][w];
      std::printf("| %s | %s | %s |\n", Names[w],
                  asPlanned[w] ? planned.c_str() : places[w].c_str(),
                  both ? "yes"
                  : (leftToRight[Ten][w] || leftToRight[Two][w])
                      ? "NO in one sum: the results differ in the last bits"
                      : "NO: the results differ in the last bits");
   }
   std::printf("\nGoals: ZKR at or below the best other contender in %d of 12 cells; within "
               "1.05x the AVX2 kernel in %d of 10 cells of sizes 100 to 5000; within 1.15x at "
               "size 10 in %d of 2.\n",
               aheadOfOthers, nearKernel, nearKernelSmall);
   if (options.rounds > 0)
      std::printf("Protocol 2 within 5%% of protocol 1 in %d of %d cells; the largest "
                  "difference %.1f%% (%s).\n",
                  agreeing, compared, 100 * worstAgreement, worstCell.c_str());
   std::printf("All results checked: 4.5 and 91.5 in every element.\n");
   return 0;
}
