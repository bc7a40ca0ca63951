// The console: object errors formatted whole, the source handed to the
// handler, and the default handler's "NAME: TEXT" line on stderr.
#include "api_fixture.h"

#include <string>

using Console = ApiTest;

TEST_F(Console, BoxIsNamedAfterItsClassUntilRenamed) {
  probe *x = make_probe();
  EXPECT_STREQ(ovro_object_name(x), "apiprobe");
  ovro_object_set_name(x, "p1");
  EXPECT_STREQ(ovro_object_name(x), "p1");
}

TEST_F(Console, ObjectErrorFormatsLongTextsWhole) {
  probe *x = make_probe();
  const std::string word(2000, 'w');
  object_error(x, "%s %d", word.c_str(), 42);
  ASSERT_EQ(console.size(), 1u);
  EXPECT_EQ(console[0], word + " 42");
}

TEST_F(Console, DefaultHandlerPrintsNameAndTextToStderr) {
  probe *x = make_probe();
  ovro_object_set_name(x, "p7");
  ovro_console_set_handler(nullptr, nullptr);
  ::testing::internal::CaptureStderr();
  object_error(x, "bad value %d", 3);
  object_error(nullptr, "no source");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "p7: bad value 3\novro: no source\n");
  EXPECT_TRUE(console.empty());
}
