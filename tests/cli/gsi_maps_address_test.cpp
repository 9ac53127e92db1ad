#include "cli/gsi_maps_address.h"

#include <gtest/gtest.h>

namespace tilekml {
namespace {

struct Address {
  const char* address;
  const char* latitude;  // nullptr: refused
  const char* longitude;
};

TEST(GsiMapsAddress, TakesTheCentreTextsOfTheFragment) {
  const Address cases[] = {
      {"https://maps.gsi.go.jp/#16/35.675000/139.750000/&base=std&ls=std", "35.675000", "139.750000"},
      {"https://maps.gsi.go.jp/#16/35.675000/139.750000/", "35.675000", "139.750000"},
      {"https://maps.gsi.go.jp/#5/35.6/139.7", "35.6", "139.7"},
      {"https://maps.gsi.go.jp/#12/-33.868820/151.209296/&base=pale", "-33.868820", "151.209296"},
      {"https://maps.gsi.go.jp/index_m.html#8/0/-0.5/", "0", "-0.5"},
      {"#18/90/180/", "90", "180"},
      {"https://maps.gsi.go.jp/", nullptr, nullptr},                      // no fragment
      {"https://maps.gsi.go.jp/#16/35.675000/", nullptr, nullptr},        // no longitude
      {"https://maps.gsi.go.jp/#16/35_40_30/139.75/", nullptr, nullptr},  // not decimal
      {"https://maps.gsi.go.jp/#16/35.675x/139.75/", nullptr, nullptr},
      {"https://maps.gsi.go.jp/#16/35./139.75/", nullptr, nullptr},
      {"https://maps.gsi.go.jp/#16/.5/139.75/", nullptr, nullptr},
      {"https://maps.gsi.go.jp/#z/35.6/139.7/", nullptr, nullptr},   // zoom not a number
      {"https://maps.gsi.go.jp/#16/90.5/139.7/", nullptr, nullptr},  // beyond the pole
      {"https://maps.gsi.go.jp/#16/35.6/-180.1/", nullptr, nullptr},
      {"https://maps.gsi.go.jp/#16/35.6/139.7,1/", nullptr, nullptr},
  };
  for (const Address& c : cases) {
    std::optional<CentreTexts> centre = centreFromGsiMapsAddress(c.address);
    if (c.latitude == nullptr) {
      EXPECT_FALSE(centre) << c.address;
      continue;
    }
    ASSERT_TRUE(centre) << c.address;
    EXPECT_EQ(centre->latitude, c.latitude) << c.address;
    EXPECT_EQ(centre->longitude, c.longitude) << c.address;
  }
}

}  // namespace
}  // namespace tilekml
