/*
 * Checks pdfDaysInMonth against a table with both sides of the century leap rule (1900 has a
 * 28-day February, 2000 a 29-day one) and months outside 1 to 12.
 */
#include <gtest/gtest.h>

#include "src/base/monthlength.h"

TEST(PdfDaysInMonth, GregorianLengthsAndMinusOneOutsideTheYear) {
    const struct {
        int year, month, days;
    } rows[] = {
        {1900, 2, 28}, {2000, 2, 29}, {2024, 2, 29}, {2023, 2, 28}, {2023, 1, 31}, {2023, 4, 30},
        {2023, 6, 30}, {2023, 9, 30}, {2023, 11, 30}, {2023, 12, 31}, {2024, 13, -1}, {2024, 0, -1}, {2024, -1, -1},
    };
    for (const auto &row : rows)
        EXPECT_EQ(pdfDaysInMonth(row.year, row.month), row.days) << row.year << "-" << row.month;
}
