// The game's one pseudo-random generator: uniform integers 0..n-1.
//
// The engine is std::mt19937 (the 32-bit Mersenne Twister, whose output for a
// seed the C++ standard fixes), and a draw uses no library distribution, so
// a seed gives the same game with every compiler and standard library.
#pragma once

#include <cstdint>
#include <random>

namespace hk {

// A uniform integer in 0..n-1 (n >= 1) from `engine`, without the bias of
// `engine() % n`: raw values below (range mod n), which would make the low
// results more frequent, are drawn again. Any other value v gives v % n, so
// a draw uses one engine value except in rare cases (for n below 2^16 on a
// 32-bit engine, less than once in 65536 draws).
template <typename Engine>
std::uint32_t UniformBelow(Engine& engine, std::uint32_t n) {
  static_assert(Engine::min() == 0, "the engine's values start at 0");
  constexpr std::uint64_t range = static_cast<std::uint64_t>(Engine::max()) + 1;
  static_assert(range <= (std::uint64_t{1} << 32), "at most 32 bits per value");
  const std::uint64_t rejected = range % n;
  for (;;) {
    const std::uint64_t v = engine();
    if (v >= rejected) return static_cast<std::uint32_t>(v % n);
  }
}

class Random {
 public:
  void Seed(std::uint32_t seed) { engine_.seed(seed); }
  // Uniform integer in 0..n-1; 0 when n <= 0.
  std::int32_t Next(std::int32_t n) {
    if (n <= 0) return 0;
    return static_cast<std::int32_t>(UniformBelow(engine_, static_cast<std::uint32_t>(n)));
  }

 private:
  std::mt19937 engine_{5489u};
};

}  // namespace hk
