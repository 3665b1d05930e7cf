// XML reading and writing throughput on a generated 1 MB document, beside a single memchr
// pass over the same bytes (the floor any reader has to pay to look at every byte).
#include "core/XmlNode.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// Built on the first call and shared by reference afterwards. Each benchmark calls this before its
// timed loop, so generating the text is never measured.
const std::string& Document() {
    static const std::string doc = [] {
        std::string text = "<?xml version=\"1.0\"?>\n<table name=\"scores\">\n";
        // The size is tested before each row, so the last row carries the text to or just past
        // 1048576 bytes. Row 3 gets the name "player 21" and score 99997.
        for (int i = 0; text.size() < (1u << 20); ++i) {
            text += "  <row rank=" + std::to_string(i) + " name=\"player " + std::to_string(i * 7) + "\" score=\"" +
                    std::to_string(100000 - i) + "\">\n    Some words about row " + std::to_string(i) +
                    " &amp; its &lt;details&gt;\n  </row>\n";
        }
        return text + "</table>\n";
    }();
    return doc;
}

void BM_XmlParse(benchmark::State& state) {
    const std::string& doc = Document();
    for (auto _ : state) {
        // A new node each iteration, so the time includes building the tree and destroying it.
        TXmlNode root;
        root.ParseString(doc.data(), doc.size());
        benchmark::DoNotOptimize(root.ChildCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_XmlParse)->Unit(benchmark::kMillisecond);

void BM_XmlWrite(benchmark::State& state) {
    const std::string& doc = Document();
    // Parsed once outside the loop, leaving only ToString and the release of its string to be
    // timed.
    TXmlNode root;
    root.ParseString(doc.data(), doc.size());
    TXmlNode* table = root.FindChild("table");
    size_t written = 0;
    for (auto _ : state) {
        TString out = table->ToString();
        written = static_cast<size_t>(out.Length());
        benchmark::DoNotOptimize(out.CStr());
    }
    // Counts bytes produced rather than doc.size(), as the output starts at the table element. The
    // tree doesn't change, so the last length holds for every iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}
BENCHMARK(BM_XmlWrite)->Unit(benchmark::kMillisecond);

// Reference: one pass that finds every '<' of the document.
void BM_ScanReference(benchmark::State& state) {
    const std::string& doc = Document();
    for (auto _ : state) {
        size_t tags = 0;
        const char* p = doc.data();
        const char* end = p + doc.size();
        // The search resumes one past each hit, and a zero length at the end returns null.
        while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)))) != nullptr) {
            ++tags;
            ++p;
        }
        benchmark::DoNotOptimize(tags);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ScanReference)->Unit(benchmark::kMillisecond);

}  // namespace
