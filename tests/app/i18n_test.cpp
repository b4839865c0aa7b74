#include "app/i18n.h"

#include <gtest/gtest.h>

TEST(Translation, UnknownKeyReturnsItself) { EXPECT_STREQ(tr("no.such_key"), "no.such_key"); }
