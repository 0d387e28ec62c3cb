#include "runcontrol/display_pacer.h"

namespace kalvex {

bool DisplayPacer::TakeLabels() {
  const bool due = labels_due_;
  labels_due_ = false;
  return due;
}

std::chrono::milliseconds DisplayPacer::Wait(Clock::time_point now) const {
  if (!shown_) return std::chrono::milliseconds(0);
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - *shown_);
  return since >= kInterval ? std::chrono::milliseconds(0) : kInterval - since;
}

}  // namespace kalvex
