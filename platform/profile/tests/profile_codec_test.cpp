/*
 * Checks the text form of a profile from both sides: data that is encoded and decoded must come
 * back equal, and texts that break the layout must be refused as a whole, not read in part. One
 * test compares the exact text, so a change that still round-trips but alters the file format is
 * noticed too.
 */
#include "profile_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace kobel::profile {
namespace {

std::string allBytes()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

TEST(ProfileCodec, RoundTripKeepsEveryByte)
{
    ProfileData data;
    data["Kobel"]["database"] = "HOME.DBF";
    // The explicit length is needed because the value starts with NULs.
    data["Kobel"]["version"] = std::string("\0\0\0\0\0\0\xf0\x3f", 8);
    // Fails if either side trims blanks.
    data["Kobel"]["blanks"] = "  leading and trailing  ";
    data["Kobel"]["empty"] = "";
    data["bin"]["all"] = allBytes();
    // The name holds the characters that names must escape. The value's backslash is written
    // doubled, so it comes back as these characters and not as "A".
    data["odd [name]=x\\"]["key=with\nnewline"] = "\\x41 is not an escape";
    data["\xff\xfe"]["\x80"] = "\xc3\x28 invalid UTF-8";

    auto decoded = decodeProfile(encodeProfile(data));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, data);
}

TEST(ProfileCodec, EmptyProfileRoundTrips)
{
    auto decoded = decodeProfile(encodeProfile({}));
    ASSERT_TRUE(decoded.has_value());
    // The text is just the magic line and the end line, the two lines decodeProfile needs at
    // least.
    EXPECT_TRUE(decoded->empty());
}

TEST(ProfileCodec, TextIsReadableForPlainValues)
{
    ProfileData data;
    data["Kobel"]["CHECKBOOK"] = "/home/a/HOME.KBK";
    EXPECT_EQ(encodeProfile(data),
              "#Kobel/2 profile 1\n[Kobel]\nCHECKBOOK=/home/a/HOME.KBK\n#end\n");
}

TEST(ProfileCodec, RejectsWhatIsNotAWellFormedProfile)
{
    const std::string good = "#Kobel/2 profile 1\n[Kobel]\nkey=value\n#end\n";
    // The control case: the bad texts below are variations of this one, so their refusal comes
    // from what was changed.
    ASSERT_TRUE(decodeProfile(good).has_value());
    // Two cases are less plain. "\x4" fails because an escape needs four characters and the value
    // has three. In the last text the extra LF adds an empty line, so the final line is no longer
    // the end line.
    const char* bad[] = {
        "",
        "[Kobel]\nkey=value\n",                          // another program's INI file
        "#Kobel/2 profile 1\n[Kobel]\nkey=value\n",      // cut off before the end line
        "#Kobel/2 profile 1\n[Kobel]\nkey=value\n#end",  // end line without its LF
        "#Kobel/2 profile 1\nkey=value\n#end\n",         // key outside an application
        "#Kobel/2 profile 1\n[Kobel]\nno equals sign\n#end\n",
        "#Kobel/2 profile 1\n[Kobel]\n=value\n#end\n",         // empty key
        "#Kobel/2 profile 1\n[]\nkey=value\n#end\n",           // empty application
        "#Kobel/2 profile 1\n[Kobel]\n#end\n",                 // application without keys
        "#Kobel/2 profile 1\n[Kobel]\nk=1\nk=2\n#end\n",       // duplicate key
        "#Kobel/2 profile 1\n[A]\nk=1\n[A]\nj=2\n#end\n",      // duplicate application
        "#Kobel/2 profile 1\n[Kobel]\nkey=\\q\n#end\n",        // unknown escape
        "#Kobel/2 profile 1\n[Kobel]\nkey=\\x4\n#end\n",       // short escape
        "#Kobel/2 profile 1\n[Kobel]\nkey=\\xZZ\n#end\n",      // bad hex digits
        "#Kobel/2 profile 1\n[Kobel]\nkey=tab\there\n#end\n",  // raw control byte
        "#Kobel/2 profile 1\n[Kobel]\nkey=\xe9\n#end\n",       // raw high byte
        "#Kobel/2 profile 1\n[Kobel]\nkey=v\n#end\n\n",        // text after the end line
    };
    // The text is printed on failure, since the loop would not otherwise show which case was
    // accepted.
    for (const char* text : bad) EXPECT_FALSE(decodeProfile(text).has_value()) << text;
}

}  // namespace
}  // namespace kobel::profile
