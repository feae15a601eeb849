// The settings file that holds the store page address.
#include "platform/services/Settings.h"

#include <gtest/gtest.h>

#include "support/Harness.h"

using namespace testing_support;

namespace {

// A missing file and an empty object are both valid and give the default address. A misspelt key
// is an error rather than being ignored.
TEST(menuSettings, StoreUrlIsReadOrTheFileIsRejectedNamingWhatIsWrong) {
  struct Case {
    std::optional<std::string> text;
    bool ok;
    std::string url_or_error;  // the address read, or a part of the message
  };
  const std::string fallback = eng::Settings::kDefaultStoreUrl;
  // An accepted address is kept exactly as written, upper-case scheme included. The script address
  // uses the raw string delimiter `j` because its text contains `)"`, which would end a plain raw
  // string early.
  for (const Case& c : {
           Case{std::nullopt, true, fallback},
           Case{"{}", true, fallback},
           Case{R"({"store_url": "https://example.com/app?id=7"})", true, "https://example.com/app?id=7"},
           Case{R"({"store_url": "HTTP://example.com"})", true, "HTTP://example.com"},
           Case{R"j({"store_url": "javascript:alert(1)"})j", false, "store_url: expects a plain http or https address"},
           Case{R"({"store_url": "https://example.com/a b"})", false, "store_url"},
           Case{R"({"store_url": 42})", false, "store_url"},
           Case{R"({"store_ulr": "https://example.com"})", false, "unknown setting 'store_ulr'"},
           Case{R"(["https://example.com"])", false, "expects an object"},
           Case{R"({"store_url": "https://example.com")", false, "not valid JSON"},
       }) {
    SCOPED_TRACE(c.text.value_or("no file"));
    TempDir dir;
    if (c.text) dir.write("settings.json", *c.text);
    eng::Settings s;
    std::string err;
    EXPECT_EQ(eng::read_settings(dir.path(), s, err), c.ok);
    if (c.ok) {
      EXPECT_EQ(s.store_url, c.url_or_error);
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(s.store_url, fallback);  // nothing of a bad file is taken
      // The message has to name the full path of the file as well as the problem.
      EXPECT_NE(err.find((dir.path() / "settings.json").string()), std::string::npos) << err;
      EXPECT_NE(err.find(c.url_or_error), std::string::npos) << err;
    }
  }
}

TEST(menuSettings, CommittedSettingsFileIsValid) {
  // Checked first because `read_settings` also succeeds when there is no file, so the test would
  // otherwise pass with nothing to read.
  ASSERT_TRUE(fs::exists(fs::path(SHOOTER_ASSETS_DIR) / eng::Settings::kFile));
  eng::Settings s;
  std::string err;
  EXPECT_TRUE(eng::read_settings(SHOOTER_ASSETS_DIR, s, err)) << err;
}

}  // namespace
