/*
 * Checks that codes with an entry in the GUI's own table give that exact Polish wording, trailing
 * space included, and that the other codes tried give the text orvErrorText returns for the same
 * code.
 */
#include <gtest/gtest.h>

#include "src/base/api/orvapi.h"
#include "src/qtgui/orvguictx.h"

namespace {

TEST(GuiErrorText, TableTextsAndTheEnginesForOthers)
{
    OrvGuiCtx &context = guiCtx();
    const QString connection = QString::fromUtf8("Błąd połączenia z serwerem");
    for (int code : {204, 210, 211})
        EXPECT_EQ(context.errorText(code), connection) << code;
    EXPECT_EQ(context.errorText(-5), QString::fromUtf8("Nie można usunąć pliku wejściowego "));
    EXPECT_EQ(context.errorText(-17),
              QString::fromUtf8("W celu złożenia następnego podpisu wybierz \"Funkcje zaawansowane\\Dodaj podpis\""));
    EXPECT_EQ(context.errorText(-1), QString::fromUtf8("Dokument pominięty na żądanie użytkownika"));
    EXPECT_EQ(context.errorText(201), QString::fromUtf8("Wystąpił błąd weryfikacji listy CRL"));
    // Codes outside the table: the engine's own text (none for -2).
    for (int code : {46, 0, -2, 100000})
        EXPECT_EQ(context.errorText(code), QString::fromUtf8(orvErrorText(nullptr, code))) << code;
    // Two empty strings would satisfy the comparison above, so one engine text must also be
    // non-empty.
    EXPECT_FALSE(context.errorText(46).isEmpty());
}

}  // namespace
