/*
 * Tests the range first, so daysInMonth is called with 1-12 only.
 */
#include "src/base/monthlength.h"

#include "libutils/src/numcodec.h"

int pdfDaysInMonth(int year, int month) { return month < 1 || month > 12 ? -1 : daysInMonth(year, month); }
