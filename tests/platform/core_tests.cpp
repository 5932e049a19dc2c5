/*
 * Unit tests with no database for dates, Variant text, number masks, Windows-1252 conversion and
 * TTextFile. The expected strings reflect the global settings: day/month/year dates, a comma for
 * decimals and a point for thousands. Dates are day numbers, with the epoch at 0.
 */
#include "core/CodePage.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/TextFile.h"
#include "core/Variant.h"

#include "support/Files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace korvo;

TEST(DateTime, EncodeDecodeRoundTrip)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30).Value(), 0.0);
    EXPECT_EQ(EncodeDate(2025, 2, 22).Value(), 45710.0);
    // Round-trips the last day of every month over leap years, century years and the range ends.
    for (int y : {1600, 1899, 1900, 2000, 2024, 2025, 9999})
        for (int m = 1; m <= 12; ++m) {
            TDateParts p = DecodeDate(EncodeDate(y, m, DaysInMonth(y, m)));
            EXPECT_EQ(p.year, y);
            EXPECT_EQ(p.month, m);
            EXPECT_EQ(p.day, DaysInMonth(y, m));
        }
    // Time of day survives encoding to the millisecond, here 23:59:58.999.
    TTimeParts t = DecodeTime(EncodeDateTime(2024, 2, 29, 23, 59, 58, 999));
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 58);
    EXPECT_EQ(t.msec, 999);
}

TEST(DateTime, TextFollowsGlobalSettings)
{
    EXPECT_EQ(DateToStr(EncodeDate(2025, 1, 5)), "05/01/2025");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2025, 1, 5)), "05/01/2025");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2025, 1, 5, 7, 8, 9)), "05/01/2025 07:08:09");
    EXPECT_EQ(StrToDate("31/12/2024"), EncodeDate(2024, 12, 31));
    TDateTime t = EncodeDateTime(2025, 3, 4, 5, 6, 7, 8);
    // Single letters give unpadded fields, doubled letters two digits, zzz milliseconds, and
    // quoted text is copied as it stands.
    EXPECT_EQ(FormatDateTime("d/m/yy h:n:s", t), "4/3/25 5:6:7");
    EXPECT_EQ(FormatDateTime("ddmmyyyy hhnnss.zzz", t), "04032025 050607.008");
    EXPECT_EQ(FormatDateTime("mmyyyy 'dia' dd", t), "032025 dia 04");
    TDateTime dt;
    // A day past the month's end is rejected, and so is year-first text that does not follow the
    // day/month/year order.
    EXPECT_FALSE(TryStrToDateTime("31/02/2024", dt));
    EXPECT_FALSE(TryStrToDateTime("2024-01-01", dt));
    // IncMonth clamps the day to the target month's length: day 31 becomes 29 in a leap February.
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31), 1), EncodeDate(2024, 2, 29));
}

TEST(Variant, StandardTextConversion)
{
    // 0.1 + 0.2 prints as 0,3, so the binary rounding error is not shown. Large and tiny
    // magnitudes switch to E notation, while a 15-digit integer stays plain.
    struct Case { Variant v; const char* text; } cases[] = {
        {Variant(), ""},
        {Variant(15), "15"},
        {Variant(1.5), "1,5"},
        {Variant(-0.25), "-0,25"},
        {Variant(1234567.891), "1234567,891"},
        {Variant(0.1 + 0.2), "0,3"},
        {Variant(1e20), "1E20"},
        {Variant(0.000001), "1E-6"},
        {Variant(123456789012345.0), "123456789012345"},
        {Variant(std::string("abc")), "abc"},
        {Variant(EncodeDate(2025, 3, 1)), "01/03/2025"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.v.AsString(), c.text);
}

TEST(Variant, FormatFloatMasks)
{
    EXPECT_EQ(FormatFloat("#,0.00", 1234567.5), "1.234.567,50");
    // -0.004 rounds to zero and prints without a minus sign.
    EXPECT_EQ(FormatFloat("#,0.00", -0.004), "0,00");
    EXPECT_EQ(FormatFloat("0.000", 2), "2,000");
    EXPECT_EQ(FormatFloat("00", 7), "07");
    EXPECT_EQ(FormatFloat("#,##0", 999), "999");
}

TEST(CodePage, Windows1252)
{
    EXPECT_EQ(Utf8ToCp1252("Ação €"), std::string("A\xE7\xE3o \x80"));
    // Each character with no Windows-1252 code becomes one '?'.
    EXPECT_EQ(Utf8ToCp1252("日本"), "??");
    EXPECT_EQ(Cp1252ToUtf8(std::string("S\xE3o Paulo \x80")), "São Paulo €");
}

TEST(TextFile, WritesCodePageWithCrLf)
{
    std::string path = ::testing::TempDir() + "/korvo_textfile.txt";
    {
        TTextFile f;
        f.Rewrite(path);
        f.WriteLn("|0000|Ação|");
        f.Write("x");
        f.WriteLn();
        f.Close();
    }
    // Lines end in CR LF and text is stored in the single-byte code page, not as UTF-8.
    EXPECT_EQ(korvo::test::ReadFile(path), std::string("|0000|A\xE7\xE3o|\r\nx\r\n"));
    std::remove(path.c_str());
    TTextFile bad;
    EXPECT_THROW(bad.Rewrite("/nonexistent-dir/x.txt"), EInOutError);
}
