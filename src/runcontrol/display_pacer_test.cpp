#include "runcontrol/display_pacer.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

using std::chrono::milliseconds;

TEST(DisplayPacerTest, ShowsAtOnceThenHoldsBackForWhatIsLeftOfTheInterval) {
  DisplayPacer pacer;
  const DisplayPacer::Clock::time_point start{};
  EXPECT_EQ(pacer.Wait(start), milliseconds(0));  // nothing shown yet
  pacer.Shown(start);
  EXPECT_EQ(pacer.Wait(start), DisplayPacer::kInterval);
  EXPECT_EQ(pacer.Wait(start + milliseconds(30)), DisplayPacer::kInterval - milliseconds(30));
  EXPECT_EQ(pacer.Wait(start + DisplayPacer::kInterval), milliseconds(0));
  EXPECT_EQ(pacer.Wait(start + milliseconds(5000)), milliseconds(0));
}

TEST(DisplayPacerTest, LabelsAreDueOnceAfterAChange) {
  DisplayPacer pacer;
  EXPECT_FALSE(pacer.TakeLabels());
  pacer.LabelsChanged();
  pacer.LabelsChanged();
  EXPECT_TRUE(pacer.TakeLabels());
  EXPECT_FALSE(pacer.TakeLabels());
}

}  // namespace
}  // namespace kalvex
