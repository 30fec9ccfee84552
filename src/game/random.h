// The game's one pseudo-random generator: uniform integers 0..n-1.
#pragma once

#include <cstdint>
#include <random>

namespace hk {

class Random {
 public:
  void Seed(std::uint32_t seed) { engine_.seed(seed); }
  // Uniform integer in 0..n-1; 0 when n <= 0.
  std::int32_t Next(std::int32_t n) {
    if (n <= 0) return 0;
    return static_cast<std::int32_t>(engine_() % static_cast<std::uint32_t>(n));
  }

 private:
  std::mt19937 engine_{5489u};
};

}  // namespace hk
