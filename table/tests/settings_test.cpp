// The library-wide settings: defaults, the setters' results and rules, the internal
// getters, the version, and reads while another thread sets.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tabkit.h"

namespace {

std::string DateFormat()
{
    // Larger than the longest format, which is 31 characters and the closing zero.
    char buffer[64];
    return GetDbfDateFormat(buffer);
}

// Every test leaves the settings as it found them.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        format_ = DateFormat();
        GetMemoFilter(&filter_, &replacement_);
        padding_ = GetPadding();
        lockType_ = GetDefaultLockType();
        century_ = GetCentury();
        allowNulls_ = GetAllowNulls();
        autoPack_ = GetAutoPack();
        openMode_ = GetDbfOpenMode();
        // The setter returns the old value, so switching to 0 and back reads the setting through
        // the public interface.
        deleted_ = DbfSetDeleted(0);
        DbfSetDeleted(deleted_);
        memoBlockSize_ = tk::settings::MemoBlockSize();
    }
    void TearDown() override
    {
        SetDbfDateFormat(format_.c_str());
        SetMemoFilter(filter_, replacement_);
        SetPadding(padding_);
        SetDefaultLockType(lockType_);
        SetCentury(century_);
        SetAllowNulls(allowNulls_);
        SetAutoPack(autoPack_);
        SetDbfOpenMode(openMode_);
        DbfSetDeleted(deleted_);
        tk::settings::SetMemoBlockSize(memoBlockSize_);
    }

private:
    std::string format_;
    char filter_ = 0, replacement_ = 0;
    uint8_t padding_ = 0, allowNulls_ = 0, autoPack_ = 0;
    int16_t lockType_ = 0, deleted_ = 0;
    int32_t century_ = 0, openMode_ = 0, memoBlockSize_ = 0;
};

// Each CTest case runs in a process of its own, so this one sees the load-time values.
TEST(SettingsDefaults, AreTheLibrarysDefaults)
{
    // No fixture here, as its SetUp already calls a setter. The public getters and the internal
    // ones are both checked, since library code reads the settings through the latter.
    EXPECT_EQ(DateFormat(), "MM/DD/YY");
    char filter = 0, replacement = 0;
    EXPECT_EQ(GetMemoFilter(&filter, &replacement), 0);
    // Compared as unsigned because plain char may be signed, and 0x8D would then be negative and
    // unequal.
    EXPECT_EQ(uint8_t(filter), 0x8D);
    EXPECT_EQ(uint8_t(replacement), 0x0D);
    EXPECT_EQ(GetPadding(), 0);
    EXPECT_EQ(GetDefaultLockType(), TK_LOCK_CLIPPER);
    EXPECT_EQ(GetCentury(), 1900);
    EXPECT_EQ(GetAllowNulls(), 0);
    EXPECT_EQ(GetAutoPack(), 0);
    EXPECT_EQ(GetDbfOpenMode(), TK_OPEN_SHARED);
    EXPECT_FALSE(tk::settings::Deleted());
    EXPECT_EQ(tk::settings::MemoBlockSize(), 512);
    EXPECT_EQ(tk::settings::DateFormat(), "MM/DD/YY");
    EXPECT_EQ(uint8_t(tk::settings::MemoFilterChar()), 0x8D);
    EXPECT_EQ(uint8_t(tk::settings::MemoFilterReplacement()), 0x0D);
    EXPECT_FALSE(tk::settings::Padding());
    EXPECT_EQ(tk::settings::DefaultLockType(), 0);
    EXPECT_FALSE(tk::settings::AutoPack());
    EXPECT_EQ(tk::settings::DefaultOpenMode(), 1);
    EXPECT_EQ(tk::settings::CenturyBase(), 1900);
    EXPECT_FALSE(tk::settings::AllowNulls());
}

TEST_F(SettingsTest, DateFormatLengths)
{
    // 31 characters is the most that is taken. At 32 the setter returns -1 and the earlier format
    // stays whole; nothing is cut to fit.
    const std::string longest(31, 'D');
    EXPECT_EQ(SetDbfDateFormat(longest.c_str()), 0);
    EXPECT_EQ(DateFormat(), longest);
    EXPECT_EQ(SetDbfDateFormat(std::string(32, 'M').c_str()), -1);
    EXPECT_EQ(DateFormat(), longest);
    EXPECT_EQ(SetDbfDateFormat(std::string(1000, 'M').c_str()), -1);
    EXPECT_EQ(SetDbfDateFormat(nullptr), -1);
    EXPECT_EQ(DateFormat(), longest);
    EXPECT_EQ(SetDbfDateFormat(""), 0);
    EXPECT_EQ(DateFormat(), "MM/DD/YY");
    EXPECT_EQ(SetDbfDateFormat("MM/DD/CCYY"), 0);
    EXPECT_EQ(tk::settings::DateFormat(), "MM/DD/CCYY");
    // Just enough for 31 characters and the closing zero, so the getter may write no more than
    // that.
    char buffer[32];
    EXPECT_EQ(GetDbfDateFormat(buffer), buffer);
    EXPECT_EQ(GetDbfDateFormat(nullptr), nullptr);
}

TEST_F(SettingsTest, ByteFlagsReturnThePreviousFlag)
{
    using Setter = uint8_t (*)(uint8_t);
    using Getter = uint8_t (*)();
    // The three flags follow the same rules, so one loop checks each through its setter, its
    // public getter and its internal getter.
    struct Flag {
        Setter set;
        Getter get;
        bool (*internal)();
    };
    const Flag flags[] = {{SetPadding, GetPadding, tk::settings::Padding},
                          {SetAllowNulls, GetAllowNulls, tk::settings::AllowNulls},
                          {SetAutoPack, GetAutoPack, tk::settings::AutoPack}};
    for (const Flag& f : flags) {
        // Sets a known start, since the value found by the test may be either one.
        f.set(0);
        EXPECT_EQ(f.set(1), 0);
        EXPECT_EQ(f.get(), 1);
        EXPECT_TRUE(f.internal());
        EXPECT_EQ(f.set(0), 1);
        EXPECT_FALSE(f.internal());
    }
}

TEST_F(SettingsTest, SetDeletedStoresOneForAnyNonZero)
{
    DbfSetDeleted(0);
    // Returns the old value, 0. The 2 is stored as 1, which the next setting to 0 gives back;
    // without that step the old number would come out again.
    EXPECT_EQ(DbfSetDeleted(2), 0);
    EXPECT_TRUE(tk::settings::Deleted());
    EXPECT_EQ(DbfSetDeleted(0), 1);
    EXPECT_EQ(DbfSetDeleted(-5), 0);
    EXPECT_EQ(DbfSetDeleted(0), 1);
}

TEST_F(SettingsTest, LockTypeTakesOnlyTheThreeSchemes)
{
    SetDefaultLockType(TK_LOCK_CLIPPER);
    EXPECT_EQ(SetDefaultLockType(TK_LOCK_DBASE3), TK_LOCK_CLIPPER);
    // An unknown scheme changes nothing and returns the one in force, so the result alone does not
    // tell a caller whether the value was taken.
    EXPECT_EQ(SetDefaultLockType(5), TK_LOCK_DBASE3);
    EXPECT_EQ(GetDefaultLockType(), TK_LOCK_DBASE3);
    EXPECT_EQ(SetDefaultLockType(-1), TK_LOCK_DBASE3);
    // Still returns the dBASE III scheme, so the -1 before it was not stored either.
    EXPECT_EQ(SetDefaultLockType(TK_LOCK_DBASE4), TK_LOCK_DBASE3);
    EXPECT_EQ(tk::settings::DefaultLockType(), TK_LOCK_DBASE4);
}

TEST_F(SettingsTest, OpenModeOutsideOneToFourSetsOne)
{
    SetDbfOpenMode(TK_OPEN_SHARED);
    EXPECT_EQ(SetDbfOpenMode(TK_OPEN_NOHDRLOCK), TK_OPEN_SHARED);
    // Unlike the lock type, a mode out of range does not keep the old value: it puts the shared
    // mode in its place.
    EXPECT_EQ(SetDbfOpenMode(7), TK_OPEN_NOHDRLOCK);
    EXPECT_EQ(GetDbfOpenMode(), TK_OPEN_SHARED);
    EXPECT_EQ(SetDbfOpenMode(TK_OPEN_EXCLUSIVE), TK_OPEN_SHARED);
    EXPECT_EQ(SetDbfOpenMode(0), TK_OPEN_EXCLUSIVE);
    EXPECT_EQ(SetDbfOpenMode(TK_OPEN_READONLY), TK_OPEN_SHARED);
    EXPECT_EQ(tk::settings::DefaultOpenMode(), TK_OPEN_READONLY);
    // The value is 258, whose low byte is 2. Narrowing it before the range check would make it a
    // valid mode.
    EXPECT_EQ(SetDbfOpenMode(256 + 2), TK_OPEN_READONLY);  // not taken as its low byte
    EXPECT_EQ(GetDbfOpenMode(), TK_OPEN_SHARED);
}

TEST_F(SettingsTest, CenturyTakesAnyValue)
{
    SetCentury(1900);
    EXPECT_EQ(SetCentury(2000), 1900);
    // There is no range check, so even a negative year base is stored and given back unchanged.
    EXPECT_EQ(SetCentury(-12345), 2000);
    EXPECT_EQ(GetCentury(), -12345);
    EXPECT_EQ(tk::settings::CenturyBase(), -12345);
}

TEST_F(SettingsTest, MemoFilterPairAndBlockSize)
{
    EXPECT_EQ(SetMemoFilter('\x01', '\xFF'), 0);
    char filter = 0, replacement = 0;
    EXPECT_EQ(GetMemoFilter(&filter, &replacement), 0);
    EXPECT_EQ(filter, '\x01');
    EXPECT_EQ(replacement, '\xFF');
    EXPECT_EQ(tk::settings::MemoFilterChar(), '\x01');
    EXPECT_EQ(tk::settings::MemoFilterReplacement(), '\xFF');
    // Either output may be left out by a caller who does not need it.
    EXPECT_EQ(GetMemoFilter(nullptr, nullptr), 0);

    int32_t before = tk::settings::MemoBlockSize();
    // Returns the previous size, as the other setters do; the fixture uses it to put the old size
    // back.
    EXPECT_EQ(tk::settings::SetMemoBlockSize(1024), before);
    EXPECT_EQ(tk::settings::MemoBlockSize(), 1024);
}

TEST(Version, IsThreeZeroBuild104)
{
    // The starting values differ from the expected ones, so an output the call does not write is
    // noticed. They are reset before the second call for the same reason.
    uint8_t major = 0, minor = 9, revision = 9;
    uint16_t build = 0;
    EXPECT_EQ(tabKITVersion(&major, &minor, &build), 0);
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(build, 104);
    major = 0, minor = 9, build = 0;
    EXPECT_EQ(tabKITVersionAndRev(&major, &minor, &revision, &build), 0);
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(revision, 0);
    EXPECT_EQ(build, 104);
}

// Readers never see a format that was not set as a whole, nor a filter pair that
// was never set together.
TEST_F(SettingsTest, ReadsWhileAnotherThreadSets)
{
    // The two formats have 8 and 29 characters, so a text copied during a change would match
    // neither of them.
    const std::string formats[] = {"MM/DD/YY", "DD MMMMMMMMM CCYY (long form)"};
    std::atomic<bool> stop{false};
    // The readers only count, and the main thread checks the total once all of them have ended.
    std::atomic<int> torn{0};
    std::thread setter([&] {
        for (int i = 0; i < 20000; ++i) {
            // Even rounds set the first format, the pair x and y, and 2000; odd rounds set the
            // second, a and b, and 1900. Mixed pairs such as a with y are never set.
            SetDbfDateFormat(formats[i % 2].c_str());
            SetMemoFilter(i % 2 ? 'a' : 'x', i % 2 ? 'b' : 'y');
            SetCentury(i % 2 ? 1900 : 2000);
        }
        stop = true;
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                std::string a = DateFormat();
                std::string b = tk::settings::DateFormat();
                if ((a != formats[0] && a != formats[1]) || (b != formats[0] && b != formats[1]))
                    ++torn;
                char f = 0, rep = 0;
                GetMemoFilter(&f, &rep);
                // The third pair is the default, which a reader may still see before the setter's
                // first round. For the format and the century, the default is already among the
                // accepted values.
                if (!((f == 'a' && rep == 'b') || (f == 'x' && rep == 'y') ||
                      (f == '\x8D' && rep == '\x0D')))
                    ++torn;
                int32_t c = GetCentury();
                if (c != 1900 && c != 2000) ++torn;
            }
        });
    }
    // The readers run until stop is set, which the setter does at its end, so they can be joined
    // after it.
    setter.join();
    for (auto& t : readers) t.join();
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
