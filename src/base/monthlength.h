#pragma once

// The days of `month` (1-12) of the Gregorian `year`; -1 for any other month.
int pdfDaysInMonth(int year, int month);
