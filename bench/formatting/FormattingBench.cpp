// Formatting of often-changing labels: time per call against std::to_chars / snprintf writing the same text
// (counter ratio_vs_libc, goal <= 1.0) and heap allocations per call after warm-up (counter allocs_per_call, goal 0).
#include "shell/GlobalStringBuilder.h"
#include "shell/NumberCharArray.h"
#include "tests/support/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

namespace {

using qb::GlobalStringBuilder;
using qb::NumberCharArray;

// A label as the UI has it: it keeps its own copy of the text.
struct BenchLabel {
  std::string shown;
  const std::string& text() const { return shown; }
  // The unnamed parameter is not needed for the copy. assign reuses the string's capacity, so once
  // the label has held its longest text a call allocates nothing.
  void SetCharArray(const char* chars, std::size_t, std::size_t start, std::size_t length) {
    shown.assign(chars + start, length);
  }
};

// Callers index this array with i % 12, and kFloats with i % 8, so those divisors must follow the
// array lengths. 999 and 1000 lie on either side of the first separator.
constexpr int kValues[] = {0, 7, 42, 999, 1000, 12345, 987654, 1234567, -1000, 2147483647, -2147483647, 55555555};
// Each value is exact in binary. 12.125 lies halfway between two results of two decimals; snprintf
// breaks the tie towards the even digit and writes 12.12, which SetFloat has to match.
constexpr float kFloats[] = {0.25f, 1.5f, 3.75f, 12.125f, 99.5f, 1024.25f, 65536.5f, 7.8125f};

template <class F> double NanosPerCall(F&& f) {
  constexpr int kRounds = 200'000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) f(i);
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count() / kRounds;
}

// Runs `ours` under the benchmark's timing, counts its allocations, and compares it with `libc` timed the same way.
template <class Ours, class Libc> void Compare(benchmark::State& state, Ours ours, Libc libc) {
  for (int i = 0; i < 1000; ++i) ours(i); // warm-up: buffers reach their size
  const long before = static_cast<long>(qb::test::AllocationCount());
  long calls = 0;
  for (auto _ : state) {
    ours(static_cast<int>(calls));
    ++calls;
  }
  // Read before the timing below, so that allocations made by the libc side and by the extra
  // rounds are not counted.
  const long allocations = static_cast<long>(qb::test::AllocationCount()) - before;
  // Both sides go through the same timer, because the benchmark's own time covers ours alone. For
  // example, 15 ns against 20 ns gives a ratio of 0.75.
  const double oursNs = NanosPerCall(ours);
  const double libcNs = NanosPerCall(libc);
  state.counters["allocs_per_call"] = calls ? static_cast<double>(allocations) / static_cast<double>(calls) : 0;
  state.counters["ratio_vs_libc"] = oursNs / libcNs;
}

// Stops the program on a mismatch, since a ratio between two functions that write different texts
// would mean nothing.
void CheckSame(std::string_view ours, std::string_view libc) {
  if (ours != libc) {
    std::fprintf(stderr, "bench_formatting: texts differ: '%.*s' vs '%.*s'\n", static_cast<int>(ours.size()),
                 ours.data(), static_cast<int>(libc.size()), libc.data());
    std::abort();
  }
}

void BM_SetInteger(benchmark::State& state) {
  NumberCharArray number(64);
  char buffer[32];
  for (int v : kValues) {
    number.Set(v, false);
    // to_chars writes no terminator, so the length comes from the end pointer it returns.
    CheckSame(number.View(), std::string_view(buffer, std::to_chars(buffer, buffer + 32, v).ptr - buffer));
  }
  Compare(
      state,
      [&](int i) {
        number.Set(kValues[i % 12], false);
        benchmark::DoNotOptimize(number.Array());
      },
      [&](int i) {
        auto r = std::to_chars(buffer, buffer + sizeof buffer, kValues[i % 12]);
        benchmark::DoNotOptimize(r.ptr);
        // Makes the compiler treat the buffer's bytes as used; otherwise it could drop the writes
        // and the libc side would be timed for less work.
        benchmark::ClobberMemory();
      });
}

// The libc side of the grouped form: to_chars, then the separators put in place.
std::size_t GroupedToChars(char* out, int value) {
  char digits[16];
  const std::size_t n = static_cast<std::size_t>(std::to_chars(digits, digits + 16, value).ptr - digits);
  const std::size_t sign = value < 0 ? 1 : 0;
  std::size_t o = 0;
  if (sign) out[o++] = '-';
  for (std::size_t i = sign; i < n; ++i) {
    out[o++] = digits[i];
    // left is the number of digits still to come, and a separator follows when it is a multiple of
    // three other than zero. For -1000, n is 5 and the 1 at index 1 leaves 3, giving -1,000; the
    // last digit leaves 0 and gets no separator.
    const std::size_t left = n - i - 1;
    if (left > 0 && left % 3 == 0) out[o++] = ',';
  }
  return o;
}

void BM_SetIntegerComma(benchmark::State& state) {
  NumberCharArray number(64);
  char buffer[32];
  for (int v : kValues) {
    number.Set(v, true);
    CheckSame(number.View(), std::string_view(buffer, GroupedToChars(buffer, v)));
  }
  Compare(
      state,
      [&](int i) {
        number.Set(kValues[i % 12], true);
        benchmark::DoNotOptimize(number.Array());
      },
      [&](int i) {
        benchmark::DoNotOptimize(GroupedToChars(buffer, kValues[i % 12]));
        benchmark::ClobberMemory();
      });
}

void BM_SetFloat(benchmark::State& state) {
  NumberCharArray number(64);
  char buffer[64];
  for (float v : kFloats) {
    number.SetFloat(v, false, 2, nullptr);
    // snprintf returns the length without the terminator, which is the length the view needs.
    CheckSame(number.View(), std::string_view(buffer, static_cast<std::size_t>(
                                                          std::snprintf(buffer, sizeof buffer, "%.2f", v))));
  }
  Compare(
      state,
      [&](int i) {
        number.SetFloat(kFloats[i % 8], false, 2, nullptr);
        benchmark::DoNotOptimize(number.Array());
      },
      [&](int i) {
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.2f", kFloats[i % 8]));
        benchmark::ClobberMemory();
      });
}

void BM_SetPercentage(benchmark::State& state) {
  NumberCharArray number(64);
  char buffer[64];
  // Times 100 these are exact, 12.5 for 0.125, so one decimal needs no rounding on either side.
  constexpr float kRatios[] = {0.5f, 0.25f, 0.125f, 0.75f};
  for (float v : kRatios) {
    number.SetPercentage(v, false, 1);
    CheckSame(number.View(), std::string_view(buffer, static_cast<std::size_t>(std::snprintf(
                                                          buffer, sizeof buffer, "%.1f %%", v * 100.0f))));
  }
  Compare(
      state,
      [&](int i) {
        number.SetPercentage(kRatios[i % 4], false, 1);
        benchmark::DoNotOptimize(number.Array());
      },
      [&](int i) {
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.1f %%", kRatios[i % 4] * 100.0f));
        benchmark::ClobberMemory();
      });
}

// A whole label: the likes count with separators, composed and handed over, against snprintf into a buffer and
// the label's assignment.
void BM_LabelLikes(benchmark::State& state) {
  BenchLabel label;
  BenchLabel libcLabel;
  char buffer[32];
  Compare(
      state,
      [&](int i) {
        GlobalStringBuilder::ToStringDirectly(label, kValues[i % 12], true);
        benchmark::DoNotOptimize(label.shown.data());
      },
      [&](int i) {
        const std::size_t n = GroupedToChars(buffer, kValues[i % 12]);
        libcLabel.SetCharArray(buffer, n, 0, n);
        benchmark::DoNotOptimize(libcLabel.shown.data());
      });
  // Both labels were last written by the final round of NanosPerCall, where i is 199999. 199999 %
  // 12 is 7, so both hold 1,234,567. The check relies on both sides running the same number of
  // rounds.
  CheckSame(label.shown, libcLabel.shown);
}

void BM_LabelCredit(benchmark::State& state) {
  BenchLabel label;
  BenchLabel libcLabel;
  char buffer[96];
  // i % 76 gives credits from 0 to 75, so both colours are used: the first up to 59, the second
  // from 60.
  const auto colour = [](int credit) { return credit < 60 ? "FF3C5F" : "FF7300"; };
  Compare(
      state,
      [&](int i) {
        GlobalStringBuilder::LocalizeCreditNumberText(i % 76, label);
        benchmark::DoNotOptimize(label.shown.data());
      },
      [&](int i) {
        const int credit = i % 76;
        const int n = std::snprintf(buffer, sizeof buffer, "活跃评分：<color=#%s>%d</color>", colour(credit), credit);
        libcLabel.SetCharArray(buffer, static_cast<std::size_t>(n), 0, static_cast<std::size_t>(n));
        benchmark::DoNotOptimize(libcLabel.shown.data());
      });
  // The final round decides the text here too: 199999 % 76 is 43, so both labels end on 43 in
  // FF3C5F.
  CheckSame(label.shown, libcLabel.shown);
}

} // namespace

BENCHMARK(BM_SetInteger);
BENCHMARK(BM_SetIntegerComma);
BENCHMARK(BM_SetFloat);
BENCHMARK(BM_SetPercentage);
BENCHMARK(BM_LabelLikes);
BENCHMARK(BM_LabelCredit);
BENCHMARK_MAIN();
