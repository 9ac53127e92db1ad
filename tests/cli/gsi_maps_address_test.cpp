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
      {"https://maps.gsi.go.jp/#18/90/180/", "90", "180"},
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
    Result<CentreTexts> centre = centreFromGsiMapsAddress(c.address);
    if (c.latitude == nullptr) {
      EXPECT_FALSE(centre.ok()) << c.address;
      continue;
    }
    ASSERT_TRUE(centre.ok()) << c.address << ": " << centre.refusal().message;
    EXPECT_EQ(centre.value().latitude, c.latitude) << c.address;
    EXPECT_EQ(centre.value().longitude, c.longitude) << c.address;
  }
}

// Every form GSI Maps gives its address in, and only that site's.
TEST(GsiMapsAddress, TakesOnlyHttpOrHttpsOnGsiMaps) {
  struct Case {
    const char* address;
    const char* says;  // nullptr: taken, the centre 35.36, 138.72
  };
  const Case cases[] = {
      {"https://maps.gsi.go.jp/#15/35.36/138.72/", nullptr},
      {"http://maps.gsi.go.jp/#15/35.36/138.72/", nullptr},
      {"HTTPS://Maps.GSI.go.jp/#15/35.36/138.72/", nullptr},
      {"https://maps.gsi.go.jp/#15/35.36/138.72", nullptr},  // no trailing slash
      {"https://maps.gsi.go.jp/#15/35.36/138.72&base=std&ls=std", nullptr},
      {"https://maps.gsi.go.jp/#15/35.36/138.72/&base=std&ls=std%7Crelief&disp=11&vs=c1g1j0h0k0l0u0t0z0r0s0m0f1&d=m",
       nullptr},
      {"https://maps.gsi.go.jp?ll=1,2#15/35.36/138.72/", nullptr},  // a query without a path
      {"https://maps.gsi.go.jp/index_m.html?hc=hifukudo#15/35.36/138.72/&d=m", nullptr},
      {"https://example.org/#15/35.36/138.72/", "is not on GSI Maps"},
      {"https://maps.gsi.go.jp.example.org/#15/35.36/138.72/", "is not on GSI Maps"},
      {"https://maps.gsi.go.jp@example.org/#15/35.36/138.72/", "is not on GSI Maps"},
      {"https://maps.gsi.go.jp:8080/#15/35.36/138.72/", "is not on GSI Maps"},
      {"https://example.org/?maps.gsi.go.jp#15/35.36/138.72/", "is not on GSI Maps"},
      {"https:///#15/35.36/138.72/", "is not an http or https address"},
      {"file:///tmp/x#15/35.36/138.72/", "is not an http or https address"},
      {"ftp://maps.gsi.go.jp/#15/35.36/138.72/", "is not an http or https address"},
      {"maps.gsi.go.jp/#15/35.36/138.72/", "is not an http or https address"},
      {"#15/35.36/138.72/", "is not an http or https address"},
      {"", "is not an http or https address"},
      {"https://maps.gsi.go.jp/\x1b[31m#15/35.36/138.72/", "holds a character no address holds"},
      {"https://maps.gsi.go.jp/a b#15/35.36/138.72/", "holds a character no address holds"},
      {"https://maps.gsi.go.jp/\xe5\x9c\xb0#15/35.36/138.72/", "holds a character no address holds"},
      {"https://maps.gsi.go.jp/#15/95.36/138.72/", "its latitude 95.36 is outside -90..90 degrees"},
      {"https://maps.gsi.go.jp/#15/35.36/238.72/", "its longitude 238.72 is outside -180..180 degrees"},
  };
  for (const Case& c : cases) {
    Result<CentreTexts> centre = centreFromGsiMapsAddress(c.address);
    if (c.says == nullptr) {
      ASSERT_TRUE(centre.ok()) << c.address << ": " << centre.refusal().message;
      EXPECT_EQ(centre.value().latitude, "35.36") << c.address;
      EXPECT_EQ(centre.value().longitude, "138.72") << c.address;
      continue;
    }
    ASSERT_FALSE(centre.ok()) << c.address;
    const std::string& message = centre.refusal().message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    // The refusal quotes the address (escaped) and shows the form it expects.
    const std::string address = c.address;
    if (address.find('\x1b') == std::string::npos) {
      EXPECT_NE(message.find("'" + address + "'"), std::string::npos) << message;
    } else {
      EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
      EXPECT_NE(message.find("/\\x1b[31m#15/"), std::string::npos) << message;
    }
    if (std::string(c.says).starts_with("is not") || std::string(c.says).starts_with("holds")) {
      EXPECT_NE(message.find(GSI_MAPS_ADDRESS_FORM), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace tilekml
