// How often a window redraws what a run changes for every photo: the progress labels
// and the new memo lines are shown at most once every kInterval (about 10 times a
// second), and what is held back is shown when the interval is over, so a window always
// ends on the final texts and the last line. The window asks Wait when something
// changed, arms a one-shot timer for the answer unless it is zero or a timer is armed,
// and calls Shown when it has shown everything. Labels and lines are shown by reading
// the model at that time: the pacer keeps which of them are due.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace kalvex {

class DisplayPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{100};

  // A label changed: the labels are due at the next showing.
  void LabelsChanged() { labels_due_ = true; }
  // True, once, when the labels are to be shown again.
  bool TakeLabels();

  // Zero when what changed may be shown now, else the time left until it may.
  std::chrono::milliseconds Wait(Clock::time_point now) const;
  void Shown(Clock::time_point now) { shown_ = now; }

  // The model's memo lines that the window shows: the first MemoLinesShown of them.
  size_t MemoLinesShown() const { return memo_lines_shown_; }
  void SetMemoLinesShown(size_t count) { memo_lines_shown_ = count; }

 private:
  std::optional<Clock::time_point> shown_;
  bool labels_due_ = false;
  size_t memo_lines_shown_ = 0;
};

}  // namespace kalvex
