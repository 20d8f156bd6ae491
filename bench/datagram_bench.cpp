// Cost of reading one radio datagram into the status, next to the cost of one lower-casing pass
// over the same bytes: the receiver's per-datagram work is meant to stay under eight such passes.
#include "sources/logger/datagram_parser.h"
#include "tests/support/status_steps.h"
#include "tests/support/tag_values.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "base/text_convert.h"

namespace {

const char* const kHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<RadioInfo>\r\n"
    "\t<app>N1MM</app>\r\n"
    "\t<StationName>CONTEST-PC</StationName>\r\n";

const char* const kBody =
    "\t<RadioNr>1</RadioNr>\r\n"
    "\t<Freq>1407400</Freq>\r\n"
    "\t<TXFreq>1407400</TXFreq>\r\n"
    "\t<Mode>USB</Mode>\r\n"
    "\t<OpCall>QX7KB</OpCall>\r\n"
    "\t<IsRunning>False</IsRunning>\r\n"
    "\t<FocusEntry>00000</FocusEntry>\r\n"
    "\t<EntryWindowHwnd>00000</EntryWindowHwnd>\r\n"
    "\t<Antenna>4</Antenna>\r\n"
    "\t<Rotors>tribander</Rotors>\r\n"
    "\t<FocusRadioNr>1</FocusRadioNr>\r\n"
    "\t<IsStereo>False</IsStereo>\r\n"
    "\t<IsSplit>False</IsSplit>\r\n"
    "\t<ActiveRadioNr>1</ActiveRadioNr>\r\n"
    "\t<IsTransmitting>False</IsTransmitting>\r\n"
    "\t<FunctionKeyCaption>F1 CQ</FunctionKeyCaption>\r\n"
    "\t<RadioName>IC-7610</RadioName>\r\n"
    "\t<AuxAntSelected>-1</AuxAntSelected>\r\n"
    "\t<AuxAntSelectedName></AuxAntSelectedName>\r\n"
    "\t<IsConnected>True</IsConnected>\r\n"
    "</RadioInfo>\r\n";

// Elements a logger might add; none of them is one the parser looks for, so every one of the
// radio fields is still found behind them.
const char* const kPadding[] = {
    "\t<FocusEntry>00000</FocusEntry>\r\n",
    "\t<EntryWindowHwnd>00000</EntryWindowHwnd>\r\n",
    "\t<Rotors>tribander</Rotors>\r\n",
    "\t<IsStereo>False</IsStereo>\r\n",
    "\t<AuxAntSelectedName>Beverage NE</AuxAntSelectedName>\r\n",
    "\t<HistoryFile>MASTER.SCP</HistoryFile>\r\n",
    "\t<MacroText>{MYCALL} TEST</MacroText>\r\n",
};

std::string typicalDatagram() { return std::string(kHead) + kBody; }

std::string largeDatagram() {
    const size_t target = 64 * 1024;
    std::string text = kHead;
    const size_t tail = std::string(kBody).size();
    for (size_t i = 0; text.size() + tail < target - 64; ++i) text += kPadding[i % 7];
    return text + kBody;
}

// One lower-cased copy, the unit the plain reading of the lookup rule pays once per element.
// Written branch-free so the compiler can vectorise it: the yardstick is a fast pass.
std::string lowerCaseCopy(const std::string& bytes) {
    std::string lower = bytes;
    for (char& c : lower) {
        const unsigned char u = static_cast<unsigned char>(c);
        c = static_cast<char>(u + ((static_cast<unsigned char>(u - 'A') < 26u) ? 32 : 0));
    }
    return lower;
}

// What the receiver does per datagram: parse and store, reusing its scratch storage.
void runParse(benchmark::State& state, const std::string& bytes) {
    StatusStore status;
    status.clock = [] { return int64_t{0}; };
    DatagramScratch scratch;
    for (auto _ : state) {
        applyDatagram(status, bytes, scratch);
        benchmark::ClobberMemory();
    }
    if (copyStatus(status).record.freq != L"14.074") state.SkipWithError("datagram not applied");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void runLowerCasePass(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        std::string lower = lowerCaseCopy(bytes);
        benchmark::DoNotOptimize(lower.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// The plain reading of the lookup rule, for comparison: one lower-cased copy and one search
// per element, for the fourteen elements of a radio datagram.
std::string literalValue(const std::string& bytes, const std::string& name) {
    const std::string lower = lowerCaseCopy(bytes);
    const size_t open = lower.find("<" + name);
    if (open == std::string::npos) return std::string();
    const size_t gt = lower.find('>', open);
    if (gt == std::string::npos) return std::string();
    const size_t close = lower.find("</" + name + ">", gt + 1);
    if (close == std::string::npos) return std::string();
    return bytes.substr(gt + 1, close - gt - 1);
}

void runLiteralLookups(benchmark::State& state, const std::string& bytes) {
    static const char* const kNames[] = {"freq",     "mode",       "mycall", "opcall",   "radioname",
                                         "mylocator", "locator",   "mylocation", "location", "app",
                                         "isrunning", "call",      "contestname", "radionr"};
    for (auto _ : state) {
        for (const char* name : kNames) benchmark::DoNotOptimize(literalValue(bytes, name));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// One walk over the text without a hit: what every element lookup of the parse shares.
void runAbsentTag(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) benchmark::DoNotOptimize(hasTag(bytes, "contestname"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// A datagram on its own, with fresh storage for every value.
void BM_ParseTypicalRadioInfoFresh(benchmark::State& state) {
    StatusStore status;
    status.clock = [] { return int64_t{0}; };
    const std::string bytes = typicalDatagram();
    for (auto _ : state) {
        parseDatagram(status, bytes);
        benchmark::ClobberMemory();
    }
}

// The part of a parse that does not depend on the datagram's size: storing a ready record.
void BM_ApplyRadioUpdateOnly(benchmark::State& state) {
    StatusStore status;
    status.clock = [] { return int64_t{0}; };
    parseDatagram(status, typicalDatagram());
    const StationRecord record = copyStatus(status).record;
    for (auto _ : state) {
        applyRadioUpdate(status, 1, record, false);
        benchmark::ClobberMemory();
    }
}

void BM_ParseTypicalRadioInfo(benchmark::State& state) { runParse(state, typicalDatagram()); }
void BM_AbsentTagTypical(benchmark::State& state) { runAbsentTag(state, typicalDatagram()); }
void BM_LiteralLookupsTypical(benchmark::State& state) { runLiteralLookups(state, typicalDatagram()); }
void BM_LowerCasePassTypical(benchmark::State& state) { runLowerCasePass(state, typicalDatagram()); }
void BM_ParseLargeRadioInfo(benchmark::State& state) { runParse(state, largeDatagram()); }
void BM_LowerCasePassLarge(benchmark::State& state) { runLowerCasePass(state, largeDatagram()); }
void BM_AbsentTagLarge(benchmark::State& state) { runAbsentTag(state, largeDatagram()); }
void BM_LiteralLookupsLarge(benchmark::State& state) { runLiteralLookups(state, largeDatagram()); }

}  // namespace

BENCHMARK(BM_ParseTypicalRadioInfo);
BENCHMARK(BM_LowerCasePassTypical);
BENCHMARK(BM_AbsentTagTypical);
BENCHMARK(BM_LiteralLookupsTypical);
BENCHMARK(BM_ParseTypicalRadioInfoFresh);
BENCHMARK(BM_ApplyRadioUpdateOnly);
BENCHMARK(BM_ParseLargeRadioInfo);
BENCHMARK(BM_LowerCasePassLarge);
BENCHMARK(BM_AbsentTagLarge);
BENCHMARK(BM_LiteralLookupsLarge);

BENCHMARK_MAIN();
