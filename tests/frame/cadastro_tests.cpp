// The registrations' check digits against numbers whose digits are worked
// out by hand, each rule from its authority's published text.
#include "frame/dados/U_Cadastro.h"

#include <gtest/gtest.h>

using namespace korvo;

namespace {

struct TCaso {
    const char* uf;
    const char* numero;
    bool valido;
};

// Each valid number with the sums that give its digits; each invalid one
// breaks one rule.
const TCaso kInscricoes[] = {
    // SP 110.042.490.114: 1*1+1*3+0*4+0*5+4*6+2*7+4*8+9*10 = 164, 164%11 = 10 -> 0;
    // 1*3+1*2+0*10+0*9+4*8+2*7+4*6+9*5+0*4+1*3+1*2 = 125, 125%11 = 4
    {"SP", "110.042.490.114", true}, {"SP", "110042490115", false}, {"SP", "110042491114", false},
    {"SP", "11004249011", false},
    // SP rural producer, by SEFAZ-SP's producer form as the Sintegra's registration check
    // publishes it (sintegra.gov.br, Cad_Estados/cad_SP.html): "P", eight digits 0MMMSSSS,
    // their check digit by the industrial form's first weights and three digits.
    // P-01100424.3/002: 0*1+1*3+1*4+0*5+0*6+4*7+2*8+4*10 = 91, 91%11 = 3 -> 3
    {"SP", "P-01100424.3/002", true}, {"SP", "P011004243002", true}, {"SP", " P011004243002", true},
    {"SP", "P-01100424.4/002", false}, {"SP", "P01100424300", false}, {"SP", "011004243002", false},
    {"SP", "P-0110042X.3/002", false}, {"RJ", "P011004243002", false}, {"SP", "p011004243002", false},
    // RJ 99.999.99-3: 9*(2+7+6+5+4+3+2) = 261, 261%11 = 8 -> 3
    {"RJ", "99.999.99-3", true}, {"RJ", "99999994", false},
    // MG 062.307.904/0081: 062030790400 under weights 1,2,1,2..., digits of the products added:
    // 0+(1+2)+2+0+3+0+7+(1+8)+0+8+0+0 = 32 -> 8;
    // 0*3+6*2+2*11+3*10+0*9+7*8+9*7+0*6+4*5+0*4+0*3+8*2 = 219, 219%11 = 10 -> 1
    {"MG", "062.307.904/0081", true}, {"MG", "0623079040082", false}, {"MG", "0623079040071", false},
    // PR 123.45678-50: 1*3+2*2+3*7+4*6+5*5+6*4+7*3+8*2 = 138, 138%11 = 6 -> 5;
    // 1*4+2*3+3*2+4*7+5*6+6*5+7*4+8*3+5*2 = 166, 166%11 = 1 -> 0
    {"PR", "123.45678-50", true}, {"PR", "1234567851", false},
    // BA 123456-63 (modulus 10): 1*7+2*6+3*5+4*4+5*3+6*2 = 77 -> 3; 1*8+2*7+3*6+4*5+5*4+6*3+3*2 = 104 -> 6
    {"BA", "123456-63", true}, {"BA", "12345664", false},
    // BA 612345-57 (modulus 11): 6*7+1*6+2*5+3*4+4*3+5*2 = 92, 92%11 = 4 -> 7;
    // 6*8+1*7+2*6+3*5+4*4+5*3+7*2 = 127, 127%11 = 6 -> 5
    {"BA", "612345-57", true}, {"BA", "61234558", false},
    // BA of 9 digits 1000003-06: 1*8+3*2 = 14 -> 6; 1*9+3*3+6*2 = 30 -> 0
    {"BA", "1000003-06", true}, {"BA", "100000307", false},
    // SC 251.040.852: 2*9+5*8+1*7+0*6+4*5+0*4+8*3+5*2 = 119, 119%11 = 9 -> 2
    {"SC", "251.040.852", true}, {"SC", "251040853", false},
    // MS 28.312.341-9: 2*9+8*8+3*7+1*6+2*5+3*4+4*3+1*2 = 145, 145%11 = 2 -> 9
    {"MS", "283123419", true}, {"MS", "283123418", false}, {"MS", "123123419", false},
    // MT, by SEFAZ-MT's rule as the Sintegra's registration check publishes it
    // (sintegra.gov.br, Cad_Estados/cad_MT.html): 10 digits and the check digit,
    // a shorter number with zeros on the left; weights 3,2,9..2, modulus 11,
    // remainders 0 and 1 give 0. 0013000001-9: 0*3+0*2+1*9+3*8+0+0+0+0+0+1*2 = 35,
    // 35%11 = 2 -> 9; 1015 is 0000000101-5: 1*4+1*2 = 6 -> 5
    {"MT", "0013000001-9", true}, {"MT", "00130000018", false}, {"MT", "1015", true}, {"MT", "1016", false},
    {"MT", "001300000190", false},
    // GO 10.987.654-7: 1*9+0*8+9*7+8*6+7*5+6*4+5*3+4*2 = 202, 202%11 = 4 -> 7
    {"GO", "10.987.654-7", true}, {"GO", "109876548", false}, {"GO", "309876547", false},
    // PA, by SEFA-PA's rule as the Sintegra's registration check publishes it
    // (sintegra.gov.br, Cad_Estados/cad_PA.html): 9 digits beginning with 15, weights
    // 9..2 over the first 8, modulus 11, remainders 0 and 1 give 0; SEFA-PA issues
    // the numbers of new registrations from 7 October 2024 beginning with 75, by
    // the same digit. 15.000001-4: 1*9+5*8+0+0+0+0+0+1*2 = 51, 51%11 = 7 -> 4;
    // 15-999999-5: 1*9+5*8+9*(7+6+5+4+3+2) = 292, 292%11 = 6 -> 5;
    // 75-999999-6: 7*9+5*8+243 = 346, 346%11 = 5 -> 6
    {"PA", "15.000001-4", true}, {"PA", "150000015", false}, {"PA", "250000014", false},
    {"PA", "15-999999-5", true}, {"PA", "15000001", false}, {"PA", "75.999.999-6", true}, {"PA", "759999995", false},
    {"PA", "769999999", false},
    // A state without a rule here is held to the module's table: AM 99.999.999-0
    // sums 9*(9+8+...+2) = 396, 396%11 = 0 -> 0.
    {"AM", "99.999.999-0", true}, {"AM", "999999991", false},
    {"SP", "ISENTO", false}, {"SP", "", false}, {"SP", "110.042.490.114x", false},
};

TEST(CadastroDigitos, StateRegistrationsOfEachState)
{
    for (const TCaso& c : kInscricoes)
        EXPECT_EQ(InscricaoEstadualValida(c.uf, c.numero), c.valido) << c.uf << " " << c.numero;
}

TEST(CadastroDigitos, CnpjAndCpf)
{
    // 11.222.333/0001-81: 1*5+1*4+2*3+2*2+2*9+3*8+3*7+3*6+0+0+0+1*2 = 102, 102%11 = 3 -> 8;
    // 1*6+1*5+2*4+2*3+2*2+3*9+3*8+3*7+0+0+0+1*3+8*2 = 120, 120%11 = 10 -> 1
    EXPECT_TRUE(CnpjValido("11.222.333/0001-81"));
    EXPECT_FALSE(CnpjValido("11222333000182"));
    EXPECT_FALSE(CnpjValido("11222333000191"));
    EXPECT_FALSE(CnpjValido("1122233300018"));
    EXPECT_FALSE(CnpjValido("00000000000000"));
    // The alphanumeric CNPJ, by the Receita Federal's rule (from July 2026): twelve
    // characters 0-9 and A-Z, each valued by its ASCII code minus 48 (A 17 ... Z 42),
    // the same weights and modulus. 12.ABC.345/01DE-35:
    // 1*5+2*4+17*3+18*2+19*9+3*8+4*7+5*6+0*5+1*4+20*3+21*2 = 459, 459%11 = 8 -> 3;
    // 1*6+2*5+17*4+18*3+19*2+3*9+4*8+5*7+0*6+1*5+20*4+21*3+3*2 = 424, 424%11 = 6 -> 5
    EXPECT_TRUE(CnpjValido("12.ABC.345/01DE-35"));
    EXPECT_TRUE(CnpjValido("12ABC34501DE35"));
    EXPECT_TRUE(CnpjAlfanumerico("12.ABC.345/01DE-35"));
    EXPECT_FALSE(CnpjValido("12ABC34501DE36"));
    EXPECT_FALSE(CnpjValido("12ABC34501DF35"));
    EXPECT_FALSE(CnpjValido("12ABC34501DE3A"));
    EXPECT_FALSE(CnpjValido("12abc34501de35"));
    EXPECT_FALSE(CnpjValido("12ABC34501DE3"));
    EXPECT_FALSE(CnpjAlfanumerico("12ABC34501DE36"));
    // A numeric CNPJ is no alphanumeric one, sound as it is.
    EXPECT_FALSE(CnpjAlfanumerico("11.222.333/0001-81"));
    // CPF, by the Receita Federal's rule: weights 10..2 over the first 9 digits,
    // then 11..2 over the first 10, modulus 11, remainders 0 and 1 give 0; a
    // number of one repeated digit is no CPF.
    // 111.444.777-35: 1*10+1*9+1*8+4*7+4*6+4*5+7*4+7*3+7*2 = 162, 162%11 = 8 -> 3;
    // 1*11+1*10+1*9+4*8+4*7+4*6+7*5+7*4+7*3+3*2 = 204, 204%11 = 6 -> 5
    EXPECT_TRUE(CpfValido("111.444.777-35"));
    EXPECT_FALSE(CpfValido("11144477736"));
    EXPECT_FALSE(CpfValido("11144477745"));
    EXPECT_FALSE(CpfValido("11111111111"));
    // 123.456.789-09: 1*10+2*9+3*8+4*7+5*6+6*5+7*4+8*3+9*2 = 210, 210%11 = 1 -> 0;
    // 1*11+2*10+3*9+4*8+5*7+6*6+7*5+8*4+9*3+0*2 = 255, 255%11 = 2 -> 9
    EXPECT_TRUE(CpfValido("123.456.789-09"));
    EXPECT_FALSE(CpfValido("123.456.789-01"));
    EXPECT_FALSE(CpfValido("1234567890"));
}

} // namespace
