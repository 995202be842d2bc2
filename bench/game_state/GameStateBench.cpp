// Reading message-95 records: parse and keep a typical 12-player Rating record and an 8-drawing OwnerRating
// record (microseconds per record), against simdjson's DOM parsing the same text in the same run
// (counter ratio_vs_simdjson; goal within 4x).
#include "game/GameStateJson.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

namespace {

using qb::GameState;
using qb::GameStateJson;

std::string PlayerId(int i) { return "zelt_" + std::to_string(100000 + i * 7919); }

std::string Chunk(std::mt19937& random, std::size_t length) {
  static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string chunk(length, 'A');
  for (char& c : chunk) c = kBase64[random() % 64];
  return chunk;
}

// Stage Rating of a 12-player room: the chain's word, its last player and guess, the best-voted drawings.
std::string RatingRecord() {
  GameStateJson r;
  r.Version = 11;
  r.Stage = GameState::Rating;
  r.StartServerUTC = 1735000000123;
  r.CurrentServerUTC = 1735000000150;
  r.TotalTickTime = 8;
  r.Question = "长颈鹿";
  r.TotalRound = 12;
  r.NowRound = 12;
  r.TotalLoop = 12;
  r.NowLoop = 5;
  r.ConfirmState = qb::eConfirmState::ValueOnLine;
  r.PrevPlayerID = PlayerId(3);
  r.ThisPlayerID = PlayerId(4);
  r.ThisPlayerZeltID = PlayerId(4);
  r.NextPlayerID = PlayerId(5);
  r.EndWithPainting = false;
  r.FinalAnswer = "一只很高的鹿";
  r.StartPlayerID = PlayerId(5);
  for (int i = 0; i < 12; ++i) r.PaintsOwner.push_back(PlayerId(i));
  for (int i = 0; i < 12; ++i) r.Scores.emplace_back(PlayerId(i), 10 - i);
  for (int i = 0; i < 3; ++i)
    r.ChainRank.push_back({PlayerId(i * 2), 9 - i, 20 - i, i, 3 + i, 0});
  r.RewindingChainIndex = 4;
  return r.ToString();
}

// Stage OwnerRating: the chain's eight drawings, two chunks each, to choose from.
std::string OwnerRatingRecord() {
  std::mt19937 random(11);
  GameStateJson r;
  r.Version = 11;
  r.Stage = GameState::OwnerRating;
  r.StartServerUTC = 1735000100123;
  r.CurrentServerUTC = 1735000100140;
  r.TotalTickTime = 15;
  r.Question = "长颈鹿";
  r.TotalLoop = 8;
  r.NowLoop = 2;
  r.StartPlayerID = PlayerId(1);
  for (int i = 0; i < 8; ++i) {
    r.PaintsOwner.push_back(PlayerId(i));
    r.Paints.emplace_back(PlayerId(i), std::vector<std::string>{Chunk(random, 2400), Chunk(random, 1200)});
  }
  return r.ToString();
}

struct Kept {
  std::map<std::string, GameStateJson> currentJson; // the newest record of each room, as the controller keeps it
};

// The fastest of several batches: both sides are measured alike, so that the ratio is not one side's noise.
template <class F> double BestMicros(F&& f) {
  constexpr int kBatches = 7;
  constexpr int kRounds = 2000;
  double best = 1e300;
  for (int b = 0; b < kBatches; ++b) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) f();
    const auto end = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::micro>(end - start).count() / kRounds);
  }
  return best;
}

void ParseAndKeep(benchmark::State& state, const std::string& text) {
  Kept kept;
  const auto parseAndKeep = [&] {
    std::optional<GameStateJson> record = GameStateJson::Parse(text);
    if (!record) std::abort();
    kept.currentJson.insert_or_assign("123456", std::move(*record));
  };
  long records = 0;
  for (auto _ : state) {
    parseAndKeep();
    ++records;
  }
  simdjson::dom::parser parser;
  const simdjson::padded_string padded(text);
  const double oursMicros = BestMicros(parseAndKeep);
  const double simdjsonMicros = BestMicros([&] {
    simdjson::dom::element doc;
    if (parser.parse(padded).get(doc) != simdjson::SUCCESS) std::abort();
    benchmark::DoNotOptimize(doc);
  });
  state.counters["us_per_record"] = oursMicros;
  state.counters["simdjson_us_per_record"] = simdjsonMicros;
  state.counters["ratio_vs_simdjson"] = oursMicros / simdjsonMicros;
  state.counters["bytes"] = static_cast<double>(text.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * records);
}

void BM_Rating12Players(benchmark::State& state) { ParseAndKeep(state, RatingRecord()); }
void BM_OwnerRating8Drawings(benchmark::State& state) { ParseAndKeep(state, OwnerRatingRecord()); }

} // namespace

BENCHMARK(BM_Rating12Players)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OwnerRating8Drawings)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
