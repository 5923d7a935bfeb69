#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

namespace vantor::bench {

// Prints, after the console table, the time of each measured case over the time of its
// reference case at the same size ("Case/N" over "Reference/N", or "Case" over "Reference"),
// both from this run. A cost that
// grows with the work at the same rate as its reference keeps the same ratio at every size.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Pair {
    std::string measured;
    std::string reference;
  };
  explicit RatioReporter(std::vector<Pair> pairs)
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular),
        pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions, the median of each case stands for it.
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
        Record(r.run_name.str(), r.GetAdjustedRealTime());
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    auto& out = GetOutputStream();
    for (const auto& pair : pairs_) {
      for (const auto& [name, time] : times_) {
        if (name != pair.measured && name.rfind(pair.measured + "/", 0) != 0) continue;
        const std::string size = name.substr(pair.measured.size());
        const double reference = Find(pair.reference + size);
        if (reference <= 0) continue;
        out << "ratio " << pair.measured << " / " << pair.reference
            << (size.empty() ? "" : " at " + size.substr(1)) << ": " << time / reference << "\n";
      }
    }
  }

 private:
  void Record(const std::string& name, double time) {
    for (auto& [n, t] : times_)
      if (n == name) {
        t = time;
        return;
      }
    times_.emplace_back(name, time);
  }
  double Find(const std::string& name) const {
    for (const auto& [n, t] : times_)
      if (n == name) return t;
    return 0;
  }

  std::vector<Pair> pairs_;
  std::vector<std::pair<std::string, double>> times_;  // in the order they ran
};

}  // namespace vantor::bench
